// The Options button and its dialog in the real window: what OK keeps in the settings file and what
// Cancel leaves, what the lists offer, how a screen reader and the keyboard find the dialog's
// controls, and the options each job takes at its start.
#include "support/CookieSourcePrinter.h"
#include "support/DialogAnswer.h"
#include "support/FormFixture.h"
#include "support/MediaOptionsForTests.h"
#include "support/Mnemonics.h"

#include "app/OptionsDialog.h"
#include "app/Settings.h"
#include "base/Languages.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <functional>
#include <vector>

namespace clipora {
namespace {

using A = FormTestAccess;

QString AccessibleName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The names of the labels a screen reader is told belong to `widget`, without their colons. Qt on
// Linux names a combo box after its current entry and leaves its label to this relation.
QStringList LabelNames(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QStringList names;
    if (!accessible)
        return names;
    for (const auto& [label, relation] : accessible->relations(QAccessible::Label)) {
        if (!label)
            continue;
        const QString name = label->text(QAccessible::Name);
        names.append(name.endsWith(':') ? name.chopped(1) : name);
    }
    return names;
}

// What a screen reader announces a control as: its label where it has one, else its own name.
QString SpokenName(QWidget* widget)
{
    const QStringList labels = LabelNames(widget);
    return labels.isEmpty() ? AccessibleName(widget) : labels.first();
}

class OptionsTest : public test::FormFixture {
protected:
    QString SettingsPath() const { return Tools.Path() + SettingsFileName; }

    // Opens the dialog with the Options button and hands it to `look`, which closes it.
    void UseDialog(const std::function<void(OptionsDialog&)>& look)
    {
        test::DialogAnswer answer([&look](QDialog& dialog) {
            auto* options = qobject_cast<OptionsDialog*>(&dialog);
            ASSERT_NE(options, nullptr) << "another dialog opened: " << dialog.windowTitle().toStdString();
            look(*options);
        });
        Form->OptionsButton->click();
        EXPECT_EQ(answer.Answered(), 1);
    }

    static void Choose(QComboBox* combo, const QVariant& data)
    {
        const int index = combo->findData(data);
        ASSERT_GE(index, 0) << data.toString().toStdString();
        combo->setCurrentIndex(index);
    }

    static void Press(OptionsDialog& dialog, QDialogButtonBox::StandardButton button)
    {
        dialog.ButtonBox->button(button)->click();
    }
};

TEST_F(OptionsTest, OkSavesTheChoicesTheDialogShowsThemAgainAndCancelChangesNothing)
{
    Tools.WriteSettings("[convert]\nfolder=/kept\n");
    const MediaOptions chosen = Options("ja", SubtitleMode::Always, "de", true);
    UseDialog([&](OptionsDialog& dialog) {
        // Nothing saved yet: the defaults.
        EXPECT_EQ(dialog.Options(), MediaOptions{});
        EXPECT_EQ(dialog.SoundComboBox->currentText(), AsMarkedChoice);
        EXPECT_EQ(dialog.SubtitleLanguageComboBox->currentText(), DesktopLanguageChoice);
        Choose(dialog.SoundComboBox, "ja");
        Choose(dialog.SubtitlesComboBox, static_cast<int>(SubtitleMode::Always));
        Choose(dialog.SubtitleLanguageComboBox, "de");
        dialog.LoudnessCheckBox->setChecked(true);
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(ReadMediaOptions(SettingsPath()), chosen);
    EXPECT_TRUE(test::ReadAll(SettingsPath()).startsWith("[convert]\nfolder=/kept\n"));

    const QByteArray saved = test::ReadAll(SettingsPath());
    UseDialog([&](OptionsDialog& dialog) {
        EXPECT_EQ(dialog.Options(), chosen);
        EXPECT_EQ(dialog.SoundComboBox->currentText().compare(NativeLanguageName("ja"), Qt::CaseInsensitive), 0);
        EXPECT_TRUE(dialog.LoudnessCheckBox->isChecked());
        Choose(dialog.SoundComboBox, QString());
        Choose(dialog.SubtitlesComboBox, static_cast<int>(SubtitleMode::Never));
        dialog.LoudnessCheckBox->setChecked(false);
        Press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(test::ReadAll(SettingsPath()), saved);
    EXPECT_TRUE(Desk.Errors.isEmpty()) << Desk.Errors.join(" | ").toStdString();
}

TEST_F(OptionsTest, EachSubtitlesEntrySavesItsOwnChoice)
{
    struct Row {
        QString Text;
        SubtitleMode Mode;
    };
    const std::vector<Row> rows = {{"Always", SubtitleMode::Always},
                                   {"Never", SubtitleMode::Never},
                                   {"When the sound is in another language", SubtitleMode::Foreign}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Text.toStdString());
        UseDialog([&](OptionsDialog& dialog) {
            const int index = dialog.SubtitlesComboBox->findText(row.Text);
            ASSERT_GE(index, 0);
            dialog.SubtitlesComboBox->setCurrentIndex(index);
            Press(dialog, QDialogButtonBox::Ok);
        });
        EXPECT_EQ(ReadMediaOptions(SettingsPath()).Subtitles, row.Mode);
    }
}

TEST_F(OptionsTest, AStoredLanguageTheListDoesNotOfferIsShownAndKept)
{
    ASSERT_FALSE(OfferedLanguages().contains("haw"));
    Tools.WriteSettings("[options]\nsound=haw\nsubtitles=never\nsubtitlelanguage=jpn\n");
    UseDialog([&](OptionsDialog& dialog) {
        EXPECT_EQ(dialog.SoundComboBox->currentData().toString(), "haw");
        EXPECT_EQ(dialog.SoundComboBox->currentText().compare(NativeLanguageName("haw"), Qt::CaseInsensitive), 0);
        // Only the list whose choice it is shows it.
        EXPECT_EQ(dialog.SubtitleLanguageComboBox->findData("haw"), -1);
        EXPECT_EQ(dialog.SubtitleLanguageComboBox->currentData().toString(), "ja");
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(ReadMediaOptions(SettingsPath()), Options("haw", SubtitleMode::Never, "ja", false));
}

TEST_F(OptionsTest, LanguageListsOfferTheirNoneFirstThenEachLanguageOnceByItsOwnNameInOrder)
{
    UseDialog([&](OptionsDialog& dialog) {
        const std::vector<std::pair<QComboBox*, QString>> lists = {{dialog.SoundComboBox, AsMarkedChoice},
                                                                   {dialog.SubtitleLanguageComboBox,
                                                                    DesktopLanguageChoice}};
        const QCollator collator;
        for (const auto& [combo, none] : lists) {
            SCOPED_TRACE(none.toStdString());
            ASSERT_GT(combo->count(), 1);
            EXPECT_EQ(combo->itemText(0), none);
            EXPECT_TRUE(combo->itemData(0).toString().isEmpty());
            QStringList codes;
            for (int i = 1; i < combo->count(); ++i) {
                const QString code = combo->itemData(i).toString();
                codes.append(code);
                EXPECT_EQ(combo->itemText(i).compare(NativeLanguageName(code), Qt::CaseInsensitive), 0)
                    << code.toStdString();
                if (i > 1) {
                    EXPECT_LE(collator.compare(combo->itemText(i - 1), combo->itemText(i)), 0)
                        << combo->itemText(i - 1).toStdString() << " before " << combo->itemText(i).toStdString();
                }
            }
            QStringList offered = OfferedLanguages();
            offered.sort();
            codes.sort();
            EXPECT_EQ(codes, offered);
        }
        Press(dialog, QDialogButtonBox::Cancel);
    });
}

TEST_F(OptionsTest, DialogControlsAreNamedLabelledReachedByTheirLettersAndVisitedInOrder)
{
    UseDialog([&](OptionsDialog& dialog) {
        struct Row {
            QLabel* Label;
            QComboBox* Combo;
            QString Name;
        };
        const std::vector<Row> rows = {{dialog.SoundLabel, dialog.SoundComboBox, "Sound language"},
                                       {dialog.SubtitlesLabel, dialog.SubtitlesComboBox, "Subtitles"},
                                       {dialog.SubtitleLanguageLabel, dialog.SubtitleLanguageComboBox,
                                        "Subtitle language"},
                                       {dialog.CookiesLabel, dialog.CookiesComboBox, "Cookies from"}};
        for (const Row& row : rows) {
            SCOPED_TRACE(row.Name.toStdString());
            EXPECT_EQ(row.Label->buddy(), row.Combo);
            EXPECT_EQ(LabelNames(row.Combo), QStringList{row.Name});
            // The name of its own, for the Qt versions that give it rather than the entry.
            EXPECT_EQ(row.Combo->accessibleName(), row.Name);
        }
        QPushButton* ok = dialog.ButtonBox->button(QDialogButtonBox::Ok);
        QPushButton* cancel = dialog.ButtonBox->button(QDialogButtonBox::Cancel);
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        const std::vector<QWidget*> order = {dialog.SoundComboBox,   dialog.SubtitlesComboBox,
                                             dialog.SubtitleLanguageComboBox, dialog.LoudnessCheckBox,
                                             dialog.CookiesComboBox, ok, cancel, dialog.SoundComboBox};
        QSet<QString> names;
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            const QString name = SpokenName(order[i]).toLower();
            EXPECT_FALSE(name.trimmed().isEmpty()) << i;
            EXPECT_FALSE(names.contains(name)) << name.toStdString();
            names.insert(name);
        }
        for (const auto& [letter, captions] : test::CaptionsByMnemonic(dialog))
            EXPECT_EQ(captions.size(), 1) << captions.join(", ").toStdString();

        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(test::RunUntil([&] { return dialog.isActiveWindow(); }, 5000));
        EXPECT_EQ(QApplication::focusWidget(), order.front());
        for (std::size_t i = 1; i < order.size(); ++i) {
            QWidget* from = QApplication::focusWidget();
            ASSERT_NE(from, nullptr);
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(from, &tab);
            EXPECT_EQ(QApplication::focusWidget(), order[i]) << "after " << AccessibleName(from).toStdString();
        }
        Press(dialog, QDialogButtonBox::Cancel);
    });
}

// The entries of the cookies list as a person reads them.
QStringList EntriesOf(const QComboBox* combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.append(combo->itemText(i));
    return entries;
}

// Chooses the list's last entry, "Cookies file...", as a person does with the keyboard.
void ChooseCookiesFile(QComboBox* combo)
{
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(combo, &end);
}

TEST_F(OptionsTest, EachBrowserOfTheCookiesListIsSavedByYtDlpsNameAndShownAgain)
{
    const std::vector<std::pair<QString, QString>> browsers = {
        {"Firefox", "firefox"}, {"Chromium", "chromium"}, {"Chrome", "chrome"}, {"Brave", "brave"},
        {"Edge", "edge"},       {"Opera", "opera"},       {"Vivaldi", "vivaldi"}, {"No browser", ""}};
    UseDialog([&](OptionsDialog& dialog) {
        EXPECT_EQ(EntriesOf(dialog.CookiesComboBox),
                  QStringList({"No browser", "Firefox", "Chromium", "Chrome", "Brave", "Edge", "Opera", "Vivaldi",
                               "Cookies file..."}));
        EXPECT_EQ(dialog.CookiesComboBox->currentText(), "No browser");
        EXPECT_EQ(dialog.Cookies(), CookieSource{});
        Press(dialog, QDialogButtonBox::Cancel);
    });
    for (const auto& [shown, name] : browsers) {
        SCOPED_TRACE(shown.toStdString());
        UseDialog([&](OptionsDialog& dialog) {
            dialog.CookiesComboBox->setCurrentIndex(dialog.CookiesComboBox->findText(shown));
            Press(dialog, QDialogButtonBox::Ok);
        });
        EXPECT_TRUE(test::ReadAll(SettingsPath()).contains("\ncookies=" + name.toUtf8() + "\n"));
        EXPECT_EQ(ReadCookieSource(SettingsPath()), CookieSourceOf(name));
        UseDialog([&](OptionsDialog& dialog) {
            EXPECT_EQ(dialog.CookiesComboBox->currentText(), shown);
            // Cancel keeps what OK saved, whatever the dialog showed.
            dialog.CookiesComboBox->setCurrentIndex(name.isEmpty() ? 1 : 0);
            Press(dialog, QDialogButtonBox::Cancel);
        });
        EXPECT_EQ(ReadCookieSource(SettingsPath()), CookieSourceOf(name));
    }
    EXPECT_EQ(Desk.SingleFilePickerShown, 0) << "a browser's entry asked for a file";
    EXPECT_TRUE(Desk.Errors.isEmpty()) << Desk.Errors.join(" | ").toStdString();
}

TEST_F(OptionsTest, CookiesFileAsksTheDesktopForAFileWhichTheListThenShowsAndOkSaves)
{
    const QString first = Tools.Path() + "exported/cookies.txt";
    const QString second =
        Tools.Path() + "exported/" + QString(40, 'x') + "/a much longer name of another cookies file.txt";
    Tools.WriteSettings("[options]\ncookies=brave\n");
    int widthWithoutFile = 0;
    UseDialog([&](OptionsDialog& dialog) {
        QComboBox* combo = dialog.CookiesComboBox;
        const int entries = combo->count();
        widthWithoutFile = dialog.width();

        // Cancelled: the choice before stays.
        ChooseCookiesFile(combo);
        ASSERT_EQ(Desk.SingleFilePickerShown, 1);
        EXPECT_EQ(Desk.SingleFileTitle, "Choose a cookies file");
        EXPECT_EQ(Desk.SingleFileFilters, QStringList({"Cookies files (*.txt)", "All files (*)"}));
        EXPECT_EQ(Desk.SingleFileInitial, "");
        EXPECT_EQ(combo->currentText(), "Brave");
        EXPECT_EQ(dialog.Cookies(), BrowserCookies("brave"));
        EXPECT_EQ(combo->count(), entries);

        // Chosen: the file shows by its path, just before the entry that asks for another.
        Desk.SingleFileAnswer = first;
        ChooseCookiesFile(combo);
        ASSERT_EQ(Desk.SingleFilePickerShown, 2);
        EXPECT_EQ(dialog.Cookies(), FileCookies(first));
        EXPECT_EQ(combo->count(), entries + 1);
        EXPECT_EQ(combo->currentIndex(), entries - 1);
        EXPECT_TRUE(combo->currentText().endsWith("cookies.txt")) << combo->currentText().toStdString();
        EXPECT_EQ(combo->itemData(combo->currentIndex(), Qt::ToolTipRole).toString(), first);
        EXPECT_EQ(combo->itemText(combo->count() - 1), "Cookies file...");

        // Another file takes its place, and the picker starts at the one shown.
        Desk.SingleFileAnswer = second;
        ChooseCookiesFile(combo);
        EXPECT_EQ(Desk.SingleFileInitial, first);
        EXPECT_EQ(dialog.Cookies(), FileCookies(second));
        EXPECT_EQ(combo->count(), entries + 1);
        EXPECT_EQ(combo->findData(first), -1);
        EXPECT_TRUE(combo->currentText().endsWith("file.txt")) << combo->currentText().toStdString();
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(ReadCookieSource(SettingsPath()), FileCookies(second));
    EXPECT_TRUE(test::ReadAll(SettingsPath()).contains("\ncookies=" + second.toUtf8() + "\n"));

    // Shown again, it is the choice, and a browser can take its place. However long its path, the
    // dialog is as wide as without it.
    UseDialog([&](OptionsDialog& dialog) {
        EXPECT_EQ(dialog.width(), widthWithoutFile);
        EXPECT_EQ(dialog.Cookies(), FileCookies(second));
        EXPECT_EQ(dialog.CookiesComboBox->currentData().toString(), second);
        // A file no setting could name (not absolute) changes nothing.
        Desk.SingleFileAnswer = "relative/cookies.txt";
        ChooseCookiesFile(dialog.CookiesComboBox);
        EXPECT_EQ(Desk.SingleFileInitial, second);
        EXPECT_EQ(dialog.Cookies(), FileCookies(second));
        dialog.CookiesComboBox->setCurrentIndex(dialog.CookiesComboBox->findText("Chromium"));
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(ReadCookieSource(SettingsPath()), BrowserCookies("chromium"));
    EXPECT_TRUE(Desk.Errors.isEmpty()) << Desk.Errors.join(" | ").toStdString();
}

TEST_F(OptionsTest, AFailingWriteIsReportedWithTheFilesOwnError)
{
    // A folder where the settings file should be: neither read nor written, by root either.
    ASSERT_TRUE(QDir().mkdir(SettingsPath()));
    UseDialog([&](OptionsDialog& dialog) {
        EXPECT_EQ(dialog.Options(), MediaOptions{});
        Choose(dialog.SoundComboBox, "ja");
        Press(dialog, QDialogButtonBox::Ok);
    });
    ASSERT_EQ(Desk.Errors.size(), 1);
    EXPECT_TRUE(Desk.Errors.first().contains(SettingsPath())) << Desk.Errors.first().toStdString();
    EXPECT_TRUE(Form->OptionsButton->isEnabled());
}

TEST_F(OptionsTest, EachJobTakesTheOptionsSavedAtItsStartAndTheButtonRestsMeanwhile)
{
    // The converter would run until stopped.
    Tools.SetPlan("ffmpeg", "sleep 60000\n");
    Form->OpenEdit->setText(test::WriteTestFile(OutFolder() + "clip.avi"));
    Form->FolderEdit->setText(Output.path());
    for (const MediaOptions& saved :
         {Options("ja", SubtitleMode::Always, "de", true), Options("", SubtitleMode::Never, "", false)}) {
        SCOPED_TRACE(saved.Sound.toStdString());
        WriteMediaOptions(SettingsPath(), saved);
        Form->ConvertButton->click();
        ASSERT_TRUE(Form->JobRunning());
        ASSERT_TRUE(test::RunUntil([&] { return A::Job(*Form).Running(); }));
        EXPECT_EQ(A::Job(*Form).Request().Media, saved);
        EXPECT_FALSE(Form->OptionsButton->isEnabled());
        // Stop.
        Form->ConvertButton->click();
        ASSERT_TRUE(WaitForJobEnd());
        EXPECT_TRUE(Form->OptionsButton->isEnabled());
    }
}

}  // namespace
}  // namespace clipora
