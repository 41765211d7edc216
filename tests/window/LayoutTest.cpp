// The real window offscreen: every component where the layout puts it, with its caption, the order
// the Tab key visits them, the letters Alt leads to and the names a screen reader reads.
#include "support/FormFixture.h"
#include "support/Mnemonics.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <gtest/gtest.h>

namespace clipora {
namespace {

using LayoutTest = test::FormFixture;

QString CaptionOf(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title();
    return {};
}

TEST_F(LayoutTest, ComponentsStandWhereTheLayoutPutsThem)
{
    struct Row {
        const char* Name;
        QWidget* Widget;
        QWidget* Parent;
        QRect Geometry;
        QString Caption;
    };
    TCliporaForm& f = *Form;
    const std::vector<Row> rows = {
        {"Panel", f.Panel, &f, {8, 8, 510, 505}, {}},
        {"Image", f.Image, f.Panel, {16, 13, 478, 80}, {}},
        {"InputGroupBox", f.InputGroupBox, f.Panel, {16, 115, 478, 122}, "Input"},
        {"OpenRadioButton", f.OpenRadioButton, f.InputGroupBox, {16, 32, 110, 17}, "Local Video File"},
        {"PageRadioButton", f.PageRadioButton, f.InputGroupBox, {16, 69, 110, 17}, "YouTube Web Page"},
        {"OpenEdit", f.OpenEdit, f.InputGroupBox, {136, 28, 249, 21}, {}},
        {"PageEdit", f.PageEdit, f.InputGroupBox, {136, 65, 321, 21}, {}},
        {"OpenButton", f.OpenButton, f.InputGroupBox, {391, 26, 70, 25}, "&Open"},
        {"OutputGroupBox", f.OutputGroupBox, f.Panel, {16, 251, 478, 105}, "Output"},
        {"FolderEdit", f.FolderEdit, f.OutputGroupBox, {16, 28, 369, 21}, {}},
        {"FolderButton", f.FolderButton, f.OutputGroupBox, {391, 26, 70, 25}, "&Select"},
        {"AudioCheckBox", f.AudioCheckBox, f.OutputGroupBox, {16, 68, 139, 17}, "Save as mp3 (only audio)"},
        {"OptionsButton", f.OptionsButton, f.OutputGroupBox, {391, 64, 70, 25}, "O&ptions..."},
        {"LogGroupBox", f.LogGroupBox, f.Panel, {16, 370, 478, 119}, "Convert"},
        {"LogMemo", f.LogMemo, f.LogGroupBox, {16, 24, 442, 81}, {}},
        {"ConvertButton", f.ConvertButton, &f, {351, 530, 75, 25}, "&Convert"},
        {"CloseButton", f.CloseButton, &f, {443, 530, 75, 25}, "Clos&e"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(row.Widget->parentWidget(), row.Parent);
        EXPECT_EQ(row.Widget->geometry(), row.Geometry);
        EXPECT_EQ(CaptionOf(row.Widget), row.Caption);
    }
    // Labels size themselves; their top-left corners are fixed.
    EXPECT_EQ(f.PageLabel->pos(), QPoint(136, 92));
    EXPECT_TRUE(f.PageLabel->text().startsWith("Example: https://www.youtube.com/watch?v="));
    EXPECT_EQ(f.WWWLabel->pos(), QPoint(24, 535));
    EXPECT_TRUE(f.WWWLabel->font().underline());
    EXPECT_EQ(f.WWWLabel->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(LayoutTest, WindowIsFixedWithMinimizeButOnlyTheLayoutSize)
{
    EXPECT_EQ(Form->windowTitle(), "Clipora 1.0");
    EXPECT_EQ(Form->size(), QSize(526, 568));
    EXPECT_EQ(Form->minimumSize(), Form->maximumSize());
    EXPECT_TRUE(Form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(Form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(Form->windowIcon().isNull());
    EXPECT_TRUE(Form->windowIcon().availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(Form->windowIcon().availableSizes().contains(QSize(32, 32)));
    EXPECT_TRUE(Form->LogMemo->isReadOnly());
    EXPECT_TRUE(Form->OpenRadioButton->isChecked());
    EXPECT_FALSE(Form->AudioCheckBox->isChecked());
    for (QPushButton* button :
         {Form->OpenButton, Form->FolderButton, Form->OptionsButton, Form->ConvertButton, Form->CloseButton})
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->text().toStdString();
}

TEST_F(LayoutTest, BannerIsDrawnAtNaturalSizeAndCutOffAtTheRight)
{
    const QPixmap banner = Form->Image->pixmap();
    ASSERT_FALSE(banner.isNull());
    EXPECT_EQ(banner.size(), QSize(580, 80));
    EXPECT_FALSE(Form->Image->hasScaledContents());
    EXPECT_EQ(Form->Image->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

TEST_F(LayoutTest, TabVisitsTheControlsInLayoutOrderFromTheLog)
{
    Form->show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(test::RunUntil([&] { return Form->isActiveWindow(); }, 5000));
    EXPECT_EQ(QApplication::focusWidget(), Form->LogMemo);

    const std::vector<QWidget*> expected = {Form->OpenRadioButton, Form->OpenEdit,   Form->PageEdit,
                                            Form->OpenButton,      Form->FolderEdit, Form->FolderButton,
                                            Form->AudioCheckBox,   Form->OptionsButton, Form->ConvertButton,
                                            Form->CloseButton,     Form->LogMemo};
    // A read-only log takes Tab as focus movement, not as text.
    for (QWidget* next : expected) {
        QWidget* from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(from, &tab);
        // Entering PageEdit selects its radio button; come back to the same order regardless.
        EXPECT_EQ(QApplication::focusWidget(), next) << "after " << from->objectName().toStdString();
    }
}

// The Options button stands where the Output box had room: below Select, of its size.
TEST_F(LayoutTest, OptionsButtonSitsBelowSelectWithItsSizeInsideTheOutputBox)
{
    TCliporaForm& f = *Form;
    const QRect options = f.OptionsButton->geometry();
    const QRect select = f.FolderButton->geometry();
    EXPECT_EQ(options.size(), select.size());
    EXPECT_EQ(options.left(), select.left());
    EXPECT_GT(options.top(), select.bottom());
    const int frame = f.OutputGroupBox->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, f.OutputGroupBox);
    EXPECT_TRUE(f.OutputGroupBox->rect().adjusted(frame, frame, -frame, -frame).contains(options));
    for (QWidget* other : f.OutputGroupBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != f.OptionsButton) {
            EXPECT_FALSE(other->geometry().intersects(options)) << other->metaObject()->className();
        }
    }
    // The caption fits between the button's margins.
    const int margin = f.OptionsButton->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, f.OptionsButton);
    EXPECT_LE(f.OptionsButton->fontMetrics().horizontalAdvance("Options...") + 2 * margin, options.width());
}

TEST_F(LayoutTest, EveryMnemonicLeadsToOneControl)
{
    const std::map<char16_t, QStringList> captions = test::CaptionsByMnemonic(*Form);
    for (const auto& [letter, sharing] : captions)
        EXPECT_EQ(sharing.size(), 1) << sharing.join(", ").toStdString();
    ASSERT_TRUE(captions.contains(u'p'));
    EXPECT_EQ(captions.at(u'p'), QStringList{"O&ptions..."});
}

// A screen reader tells the controls apart by these names; without names of their own, Qt would
// name an edit after its group box's title and a picture not at all.
TEST_F(LayoutTest, ScreenReadersGetADistinctNameForEveryControl)
{
    TCliporaForm& f = *Form;
    const std::vector<QWidget*> controls = {f.Image,         f.OpenRadioButton, f.PageRadioButton, f.OpenEdit,
                                            f.PageEdit,      f.OpenButton,      f.PageLabel,       f.FolderEdit,
                                            f.FolderButton,  f.AudioCheckBox,   f.OptionsButton,   f.LogMemo,
                                            f.ConvertButton, f.CloseButton,     f.WWWLabel};
    QSet<QString> names;
    for (QWidget* control : controls) {
        const QString className = control->metaObject()->className();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr) << className.toStdString();
        const QString name = accessible->text(QAccessible::Name);
        SCOPED_TRACE(className.toStdString() + " named \"" + name.toStdString() + "\"");
        EXPECT_FALSE(name.trimmed().isEmpty());
        EXPECT_FALSE(names.contains(name.toLower()));
        names.insert(name.toLower());
        if (const auto* group = qobject_cast<const QGroupBox*>(control->parentWidget())) {
            EXPECT_NE(name, group->title());
        }
    }
}

TEST_F(LayoutTest, RenderedWindowShowsTheBannerInItsCorner)
{
    Form->show();
    const QImage picture = Form->grab().toImage();
    EXPECT_EQ(picture.size(), QSize(526, 568) * picture.devicePixelRatio());
    // The banner's own colours stand where the picture control is, not the window's face colour.
    const QColor face = Form->palette().color(QPalette::Window);
    int bannerPixels = 0;
    for (int x = 30; x < 470; x += 20)
        bannerPixels += picture.pixelColor(x, 60) != face;
    EXPECT_GT(bannerPixels, 15);
    const QByteArray folder = qgetenv("CLIPORA_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + "/clipora-window.png"));
    }
}

}  // namespace
}  // namespace clipora
