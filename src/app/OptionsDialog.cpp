#include "app/OptionsDialog.h"

#include "app/Desktop.h"
#include "base/Languages.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <algorithm>
#include <optional>

namespace clipora {

namespace {

struct LanguageChoice {
    QString Code;
    QString Name;
};

// Qt gives some languages' own names in lower case ("español"), as they stand within a sentence;
// among the capitalised ones of a list they would look like a slip.
QString ListName(const QString& code)
{
    const QString name = NativeLanguageName(code);
    if (name.isEmpty())
        return name;
    const qsizetype first = name.at(0).isHighSurrogate() ? 2 : 1;
    return QLocale(code).toUpper(name.left(first)) + name.mid(first);
}

// The offered languages and `kept` (a code) when it is none of them, sorted by the names they
// show, as the desktop's language sorts.
QList<LanguageChoice> LanguageChoices(const QString& kept)
{
    QStringList codes = OfferedLanguages();
    if (!kept.isEmpty() && !codes.contains(kept))
        codes.append(kept);
    QList<LanguageChoice> choices;
    for (const QString& code : codes)
        choices.append({code, ListName(code)});
    const QCollator collator;
    std::sort(choices.begin(), choices.end(), [&collator](const LanguageChoice& a, const LanguageChoice& b) {
        return collator.compare(a.Name, b.Name) < 0;
    });
    return choices;
}

// `none` first, for the empty code, then the languages; `chosen` is the one shown.
void FillLanguages(QComboBox* combo, const QString& none, const QString& chosen)
{
    const QString code = LanguageCode(chosen);
    combo->clear();
    combo->addItem(none, QString());
    for (const LanguageChoice& choice : LanguageChoices(code))
        combo->addItem(choice.Name, choice.Code);
    combo->setCurrentIndex(code.isEmpty() ? 0 : std::max(0, combo->findData(code)));
}

// A browser's export of its cookies is a cookies.txt; the picker shows those first.
const QStringList CookiesFileFilters = {QStringLiteral("Cookies files (*.txt)"), QStringLiteral("All files (*)")};

}  // namespace

OptionsDialog::OptionsDialog(const MediaOptions& options, const CookieSource& cookies, Desktop& desktop,
                             QWidget* parent)
    : QDialog(parent), Seam(desktop)
{
    CreateComponents();
    ShowOptions(options);
    ShowCookies(cookies);
    PlaceComponents();
    SetTabOrder();
}

void OptionsDialog::CreateComponents()
{
    setWindowTitle(QStringLiteral("Options"));
    // A dialog is a window of its own and takes no font from its owner unless given it.
    if (parentWidget())
        setFont(parentWidget()->font());

    // The mnemonics leave O and C alone: some desktops give OK and Cancel those.
    SoundLabel = new QLabel(QStringLiteral("&Sound language:"), this);
    SoundComboBox = new QComboBox(this);
    SubtitlesLabel = new QLabel(QStringLiteral("S&ubtitles:"), this);
    SubtitlesComboBox = new QComboBox(this);
    SubtitleLanguageLabel = new QLabel(QStringLiteral("Subtitle &language:"), this);
    SubtitleLanguageComboBox = new QComboBox(this);
    LoudnessCheckBox = new QCheckBox(QStringLiteral("&Even out loudness"), this);
    CookiesLabel = new QLabel(QStringLiteral("Coo&kies from:"), this);
    CookiesComboBox = new QComboBox(this);
    ButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    SubtitlesComboBox->addItem(QStringLiteral("When the sound is in another language"),
                               static_cast<int>(SubtitleMode::Foreign));
    SubtitlesComboBox->addItem(QStringLiteral("Always"), static_cast<int>(SubtitleMode::Always));
    SubtitlesComboBox->addItem(QStringLiteral("Never"), static_cast<int>(SubtitleMode::Never));

    SoundLabel->setBuddy(SoundComboBox);
    SubtitlesLabel->setBuddy(SubtitlesComboBox);
    SubtitleLanguageLabel->setBuddy(SubtitleLanguageComboBox);
    CookiesLabel->setBuddy(CookiesComboBox);

    // The labels reach a screen reader through their buddies; where Qt names a combo box itself,
    // it would otherwise name it after its current entry.
    SoundComboBox->setAccessibleName(QStringLiteral("Sound language"));
    SubtitlesComboBox->setAccessibleName(QStringLiteral("Subtitles"));
    SubtitleLanguageComboBox->setAccessibleName(QStringLiteral("Subtitle language"));
    LoudnessCheckBox->setAccessibleName(QStringLiteral("Even out loudness"));
    CookiesComboBox->setAccessibleName(QStringLiteral("Cookies from"));

    CookiesComboBox->addItem(NoBrowserChoice, QString());
    for (const QString& browser : CookieBrowsers())
        CookiesComboBox->addItem(BrowserShownName(browser), browser);
    CookiesComboBox->addItem(CookiesFileChoice);
    // Whatever shows an entry makes it the choice, but only a person's choice of the last one opens
    // the picker, not the entry shown at the start.
    connect(CookiesComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index != CookiesComboBox->count() - 1)
            CookiesIndex = index;
    });
    connect(CookiesComboBox, &QComboBox::activated, this, &OptionsDialog::CookiesChosen);

    connect(ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void OptionsDialog::PlaceComponents()
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(SoundLabel, 0, 0);
    grid->addWidget(SoundComboBox, 0, 1);
    grid->addWidget(SubtitlesLabel, 1, 0);
    grid->addWidget(SubtitlesComboBox, 1, 1);
    grid->addWidget(SubtitleLanguageLabel, 2, 0);
    grid->addWidget(SubtitleLanguageComboBox, 2, 1);
    grid->addWidget(LoudnessCheckBox, 3, 1);
    grid->addWidget(CookiesLabel, 4, 0);
    grid->addWidget(CookiesComboBox, 4, 1);
    grid->addWidget(ButtonBox, 5, 0, 1, 2);
    // The dialog is as large as its texts need, and no larger.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void OptionsDialog::SetTabOrder()
{
    const QList<QWidget*> chain = {SoundComboBox, SubtitlesComboBox, SubtitleLanguageComboBox, LoudnessCheckBox,
                                   CookiesComboBox, ButtonBox->button(QDialogButtonBox::Ok),
                                   ButtonBox->button(QDialogButtonBox::Cancel)};
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
    SoundComboBox->setFocus();
}

void OptionsDialog::ShowOptions(const MediaOptions& options)
{
    FillLanguages(SoundComboBox, AsMarkedChoice, options.Sound);
    SubtitlesComboBox->setCurrentIndex(std::max(0, SubtitlesComboBox->findData(static_cast<int>(options.Subtitles))));
    FillLanguages(SubtitleLanguageComboBox, DesktopLanguageChoice, options.SubtitleLanguage);
    LoudnessCheckBox->setChecked(options.EvenLoudness);
}

void OptionsDialog::ShowCookies(const CookieSource& cookies)
{
    if (cookies.From == CookieSource::Kind::File)
        ShowCookiesFile(cookies.File);
    const int index = CookiesComboBox->findData(StoredText(cookies));
    CookiesIndex = std::max(0, index);
    CookiesComboBox->setCurrentIndex(CookiesIndex);
}

// The file's entry stands just before the one that asks for a file; a new file takes its place. Its
// text is the path, shortened in its middle to the width of the dialog's longest entry, so the
// dialog keeps its size and the file's name shows; the whole path is its tool tip.
void OptionsDialog::ShowCookiesFile(const QString& file)
{
    if (CookiesComboBox->findData(file) >= 0)
        return;
    const int previous = CookiesComboBox->count() - 2;
    if (CookieSourceOf(CookiesComboBox->itemData(previous).toString()).From == CookieSource::Kind::File)
        CookiesComboBox->removeItem(previous);
    // Measured as a combo box sizes itself, by the texts' bounding boxes.
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    for (const QComboBox* combo : {SubtitlesComboBox, CookiesComboBox}) {
        for (int i = 0; i < combo->count(); ++i)
            width = std::max(width, metrics.boundingRect(combo->itemText(i)).width());
    }
    // The shortening goes by the glyphs' advances, which may leave the box a pixel wider than asked.
    QString shown = metrics.elidedText(file, Qt::ElideMiddle, width);
    for (int room = width - 1; room > 0 && metrics.boundingRect(shown).width() > width; --room)
        shown = metrics.elidedText(file, Qt::ElideMiddle, room);
    const int at = CookiesComboBox->count() - 1;
    CookiesComboBox->insertItem(at, shown, file);
    CookiesComboBox->setItemData(at, file, Qt::ToolTipRole);
}

void OptionsDialog::CookiesChosen(int index)
{
    if (index != CookiesComboBox->count() - 1)
        return;
    const QString current = CookiesComboBox->itemData(CookiesIndex).toString();
    const CookieSource shown = CookieSourceOf(current);
    const std::optional<QString> chosen = Seam.ChooseOpenFile(
        this, CookiesFileTitle, CookiesFileFilters, shown.From == CookieSource::Kind::File ? shown.File : QString());
    // Cancelled, or a file no setting can name: the choice before stays.
    if (!chosen || CookieSourceOf(*chosen) != FileCookies(*chosen)) {
        CookiesComboBox->setCurrentIndex(CookiesIndex);
        return;
    }
    ShowCookiesFile(*chosen);
    CookiesIndex = CookiesComboBox->findData(*chosen);
    CookiesComboBox->setCurrentIndex(CookiesIndex);
}

CookieSource OptionsDialog::Cookies() const
{
    return CookieSourceOf(CookiesComboBox->itemData(CookiesIndex).toString());
}

MediaOptions OptionsDialog::Options() const
{
    MediaOptions options;
    options.Sound = SoundComboBox->currentData().toString();
    options.Subtitles = static_cast<SubtitleMode>(SubtitlesComboBox->currentData().toInt());
    options.SubtitleLanguage = SubtitleLanguageComboBox->currentData().toString();
    options.EvenLoudness = LoudnessCheckBox->isChecked();
    return options;
}

}  // namespace clipora
