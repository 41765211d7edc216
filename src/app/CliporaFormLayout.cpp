// The window's fixed layout: every control at its pixel position, its captions, tab order and
// the wiring of its handlers.
#include "app/CliporaForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

// The pictures are compiled into a static library; nothing would pull them into the program
// unless asked for by name.
static void LoadCompiledResources()
{
    Q_INIT_RESOURCE(clipora);
}

namespace clipora {

namespace {

// Debian's fonts-wine ships a Tahoma that looks like the one the layout was drawn with.
const char* const TahomaFile = "/usr/share/wine/fonts/tahoma.ttf";

QFont WindowFont()
{
    static const bool loaded = QFile::exists(TahomaFile) && QFontDatabase::addApplicationFont(TahomaFile) >= 0;
    Q_UNUSED(loaded);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

template <typename Widget>
Widget* Place(Widget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

}  // namespace

namespace {

// The layout's check box and radio buttons were sized for a 3-pixel gap between mark and text.
class ClassicStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_CheckBoxLabelSpacing || metric == PM_RadioButtonLabelSpacing)
            return 3;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

void UseClassicLook()
{
    QApplication::setStyle(new ClassicStyle(QStyleFactory::create(QStringLiteral("Windows"))));
}

void TCliporaForm::CreateComponents()
{
    setWindowTitle(WindowTitle);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    LoadCompiledResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/clipora/clipora-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/clipora/clipora-16.png"), QSize(16, 16));
    setWindowIcon(icon);

    Panel = new QWidget(this);
    Image = new QLabel(Panel);
    InputGroupBox = new QGroupBox(QStringLiteral("Input"), Panel);
    OpenRadioButton = new QRadioButton(QStringLiteral("Local Video File"), InputGroupBox);
    PageRadioButton = new QRadioButton(QStringLiteral("YouTube Web Page"), InputGroupBox);
    OpenEdit = new QLineEdit(InputGroupBox);
    PageEdit = new QLineEdit(InputGroupBox);
    OpenButton = new QPushButton(QStringLiteral("&Open"), InputGroupBox);
    PageLabel = new QLabel(InputGroupBox);
    OutputGroupBox = new QGroupBox(QStringLiteral("Output"), Panel);
    FolderEdit = new QLineEdit(OutputGroupBox);
    FolderButton = new QPushButton(QStringLiteral("&Select"), OutputGroupBox);
    AudioCheckBox = new QCheckBox(QStringLiteral("Save as mp3 (only audio)"), OutputGroupBox);
    OptionsButton = new QPushButton(QStringLiteral("O&ptions..."), OutputGroupBox);
    LogGroupBox = new QGroupBox(QStringLiteral("Convert"), Panel);
    LogMemo = new QPlainTextEdit(LogGroupBox);
    ConvertButton = new QPushButton(QStringLiteral("&Convert"), this);
    CloseButton = new QPushButton(QStringLiteral("Clos&e"), this);
    WWWLabel = new QLabel(ProductSiteAddress, this);

    Image->setPixmap(QPixmap(QStringLiteral(":/clipora/banner.jpg")));
    Image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image->setScaledContents(false);

    OpenRadioButton->setChecked(true);
    AudioCheckBox->setChecked(false);

    LogMemo->setReadOnly(true);
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LogMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette logPalette = LogMemo->palette();
    logPalette.setColor(QPalette::Base, palette().color(QPalette::Button));
    LogMemo->setPalette(logPalette);

    WWWLabel->setCursor(Qt::PointingHandCursor);
    QFont linkFont = WindowFont();
    linkFont.setUnderline(true);
    WWWLabel->setFont(linkFont);

    for (QPushButton* button : {OpenButton, FolderButton, OptionsButton, ConvertButton, CloseButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    NameComponents();
}

// Without names of their own, a screen reader names an edit after its group box's title (both
// input edits "Input", the log "Convert", as the button below it) and the banner not at all.
void TCliporaForm::NameComponents()
{
    Image->setAccessibleName(QStringLiteral("Clipora: videos for your PSP"));
    OpenEdit->setAccessibleName(QStringLiteral("Local video file path"));
    PageEdit->setAccessibleName(QStringLiteral("YouTube web page address"));
    FolderEdit->setAccessibleName(QStringLiteral("Output folder"));
    LogMemo->setAccessibleName(QStringLiteral("Conversion log"));
    // The caption's dots only say that a dialog follows.
    OptionsButton->setAccessibleName(QStringLiteral("Options"));
}

void TCliporaForm::PlaceComponents()
{
    setFixedSize(526, 568);
    Place(Panel, 8, 8, 510, 505);
    Place(Image, 16, 13, 478, 80);
    Place(InputGroupBox, 16, 115, 478, 122);
    Place(OpenRadioButton, 16, 32, 110, 17);
    Place(PageRadioButton, 16, 69, 110, 17);
    Place(OpenEdit, 136, 28, 249, 21);
    Place(PageEdit, 136, 65, 321, 21);
    Place(OpenButton, 391, 26, 70, 25);
    Place(OutputGroupBox, 16, 251, 478, 105);
    Place(FolderEdit, 16, 28, 369, 21);
    Place(FolderButton, 391, 26, 70, 25);
    Place(AudioCheckBox, 16, 68, 139, 17);
    // Below Select and of its size, clear of the check box and of the group's lower frame.
    Place(OptionsButton, 391, 64, 70, 25);
    Place(LogGroupBox, 16, 370, 478, 119);
    Place(LogMemo, 16, 24, 442, 81);
    Place(ConvertButton, 351, 530, 75, 25);
    Place(CloseButton, 443, 530, 75, 25);

    // Labels size themselves to their text.
    PageLabel->setText(QStringLiteral("Example: ") + WatchPagePrefix() + QStringLiteral("dQw4w9WgXcQ"));
    PageLabel->move(136, 92);
    PageLabel->adjustSize();
    WWWLabel->move(24, 535);
    WWWLabel->adjustSize();
}

void TCliporaForm::SetTabOrder()
{
    // Only the selected radio button is a tab stop; RadioTabStops keeps that so.
    const QList<QWidget*> chain = {LogMemo,  OpenRadioButton, PageRadioButton, OpenEdit,
                                   PageEdit, OpenButton,      FolderEdit,      FolderButton,
                                   AudioCheckBox, OptionsButton, ConvertButton, CloseButton};
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
    LogMemo->setFocus();
}

void TCliporaForm::ConnectHandlers()
{
    const auto radioTabStops = [this] {
        OpenRadioButton->setFocusPolicy(OpenRadioButton->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        PageRadioButton->setFocusPolicy(PageRadioButton->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    radioTabStops();
    connect(OpenRadioButton, &QRadioButton::toggled, this, [this, radioTabStops](bool checked) {
        radioTabStops();
        if (checked)
            OpenRadioButtonClick();
    });
    connect(PageRadioButton, &QRadioButton::toggled, this, [this, radioTabStops](bool checked) {
        radioTabStops();
        if (checked)
            PageRadioButtonClick();
    });
    OpenEdit->installEventFilter(this);
    PageEdit->installEventFilter(this);
    WWWLabel->installEventFilter(this);
    connect(OpenButton, &QPushButton::clicked, this, &TCliporaForm::OpenButtonClick);
    connect(FolderButton, &QPushButton::clicked, this, &TCliporaForm::FolderButtonClick);
    connect(OptionsButton, &QPushButton::clicked, this, &TCliporaForm::OptionsButtonClick);
    connect(ConvertButton, &QPushButton::clicked, this, &TCliporaForm::ConvertButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TCliporaForm::CloseButtonClick);
    // Between ticks, a converter's end wakes the monitor at once.
    AcceptDropsEverywhere();
}

}  // namespace clipora
