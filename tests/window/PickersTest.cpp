// The input and output pickers in the real window offscreen: the coupling of each radio button with
// its edit, the open dialog and the folder picker behind the desktop seam, and the real Qt
// dialogs as the window configures them.
#include "app/DialogFilter.h"
#include "app/QtDesktop.h"
#include "support/FatVolume.h"
#include "support/FormFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace clipora {
namespace {

class PickerTest : public test::FormFixture {
protected:
    void ShowActive()
    {
        Form->show();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(test::RunUntil([&] { return Form->isActiveWindow(); }, 5000));
    }

    QRadioButton* RadioOf(QLineEdit* edit) const
    {
        return edit == Form->OpenEdit ? Form->OpenRadioButton : Form->PageRadioButton;
    }

    QLineEdit* OtherEdit(QLineEdit* edit) const
    {
        return edit == Form->OpenEdit ? Form->PageEdit : Form->OpenEdit;
    }
};

}  // namespace
}  // namespace clipora

// The entry through which Qt's own test library delivers a mouse event as the window system
// would: spontaneous, so a press also gives the focus by the widget's policy as a real one does.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace clipora {
namespace {

// A left click in the middle of `widget`, delivered to its window.
void Click(QWidget* widget)
{
    static int timestamp = 0;
    // Far apart in time, so that no two clicks make a double click.
    timestamp += 10000;
    QWidget* window = widget->window();
    const QPointF local = widget->mapTo(window, widget->rect().center());
    const QPointF global = window->mapToGlobal(local);
    qt_handleMouseEvent(window->windowHandle(), local, global, Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, timestamp);
    qt_handleMouseEvent(window->windowHandle(), local, global, Qt::NoButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, timestamp + 50);
}

void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

enum class Way { MouseClick, TabKey, MouseFocus, CodeFocus };

const char* NameOf(Way way)
{
    switch (way) {
    case Way::MouseClick: return "mouse click";
    case Way::TabKey: return "Tab from the other edit";
    case Way::MouseFocus: return "focus by mouse reason";
    case Way::CodeFocus: return "focus by code";
    }
    return "";
}

TEST_F(PickerTest, EveryWayIntoAnEditSelectsItsRadioButtonAndKeepsTheFocusThere)
{
    ShowActive();
    for (const bool intoPage : {true, false}) {
        for (const Way way : {Way::MouseClick, Way::TabKey, Way::MouseFocus, Way::CodeFocus}) {
            QLineEdit* edit = intoPage ? Form->PageEdit : Form->OpenEdit;
            SCOPED_TRACE(std::string(intoPage ? "PageEdit, " : "OpenEdit, ") + NameOf(way));
            // Start in the other edit with the other kind selected.
            OtherEdit(edit)->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), OtherEdit(edit));
            ASSERT_TRUE(RadioOf(OtherEdit(edit))->isChecked());
            ASSERT_FALSE(RadioOf(edit)->isChecked());

            switch (way) {
            case Way::MouseClick: Click(edit); break;
            case Way::TabKey:
                PressKey(OtherEdit(edit), Qt::Key_Tab, intoPage ? Qt::NoModifier : Qt::ShiftModifier);
                break;
            case Way::MouseFocus: edit->setFocus(Qt::MouseFocusReason); break;
            case Way::CodeFocus: edit->setFocus(); break;
            }

            EXPECT_TRUE(RadioOf(edit)->isChecked());
            EXPECT_FALSE(RadioOf(OtherEdit(edit))->isChecked());
            EXPECT_EQ(QApplication::focusWidget(), edit);
            // The selected radio button is the one Tab reaches.
            EXPECT_EQ(RadioOf(edit)->focusPolicy(), Qt::StrongFocus);
            EXPECT_EQ(RadioOf(OtherEdit(edit))->focusPolicy(), Qt::ClickFocus);
        }
    }
}

enum class Select { Click, ArrowKey, Code };

TEST_F(PickerTest, ASelectedRadioButtonMovesTheFocusIntoItsEdit)
{
    ShowActive();
    for (const bool page : {true, false}) {
        for (const Select how : {Select::Click, Select::ArrowKey, Select::Code}) {
            QRadioButton* radio = page ? Form->PageRadioButton : Form->OpenRadioButton;
            QRadioButton* other = page ? Form->OpenRadioButton : Form->PageRadioButton;
            QLineEdit* edit = page ? Form->PageEdit : Form->OpenEdit;
            SCOPED_TRACE(std::string(page ? "page, " : "file, ") + std::to_string(int(how)));
            other->setChecked(true);
            Form->LogMemo->setFocus();
            switch (how) {
            case Select::Click: Click(radio); break;
            case Select::ArrowKey:
                other->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), other);
                PressKey(other, page ? Qt::Key_Down : Qt::Key_Up);
                break;
            case Select::Code: radio->setChecked(true); break;
            }
            test::RunFor(30);
            EXPECT_TRUE(radio->isChecked());
            EXPECT_FALSE(other->isChecked());
            EXPECT_EQ(QApplication::focusWidget(), edit);
        }
    }
}

TEST_F(PickerTest, ASelectedRadioButtonLeavesTheFocusWhereItIsWhenItsEditCannotTakeIt)
{
    ShowActive();
    Form->LogMemo->setFocus();
    Form->PageEdit->setEnabled(false);
    Form->PageRadioButton->setChecked(true);
    test::RunFor(30);
    EXPECT_EQ(QApplication::focusWidget(), Form->LogMemo);

    Form->PageEdit->setEnabled(true);
    Form->OpenEdit->hide();
    Form->OpenRadioButton->setChecked(true);
    test::RunFor(30);
    EXPECT_EQ(QApplication::focusWidget(), Form->LogMemo);
}

TEST_F(PickerTest, NothingMovesWhileTheWindowIsHidden)
{
    ASSERT_FALSE(Form->isVisible());
    ASSERT_EQ(Form->focusWidget(), Form->LogMemo);
    Form->PageRadioButton->setChecked(true);
    test::RunFor(30);
    EXPECT_EQ(Form->focusWidget(), Form->LogMemo);
    Form->OpenRadioButton->setChecked(true);
    test::RunFor(30);
    EXPECT_EQ(Form->focusWidget(), Form->LogMemo);
}

// The patterns inside the last parenthesised group of a Qt filter text.
QStringList PatternsOf(const QString& filterText)
{
    const qsizetype open = filterText.lastIndexOf(u'(');
    return filterText.mid(open + 1, filterText.size() - open - 2).split(u' ', Qt::SkipEmptyParts);
}

bool Shows(const QString& filterText, const QString& name)
{
    for (const QString& pattern : PatternsOf(filterText)) {
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch())
            return true;
    }
    return false;
}

TEST_F(PickerTest, TheOpenDialogOffersTheFilterPairsInOrderMatchingAnyLetterCase)
{
    Form->OpenButtonClick();
    const QStringList& filters = Desk.OpenFileFilters;
    ASSERT_EQ(filters.size(), 8);
    const QStringList descriptions = {"All support videos", "AVI videos (*.avi)", "WMV videos (*.wmv)",
                                      "RM videos (*.rm)",   "MP4 videos (*.mp4)", "MOV videos (*.mov)",
                                      "Flash videos(*.flv,*.swf)", "All files (*.*)"};
    for (qsizetype i = 0; i < filters.size(); ++i)
        EXPECT_TRUE(filters[i].startsWith(descriptions[i] + " (")) << filters[i].toStdString();

    struct Case {
        qsizetype Filter;
        const char* Name;
        bool Shown;
    };
    const Case cases[] = {
        {0, "clip.avi", true},  {0, "CLIP.AVI", true}, {0, "Movie.Mp4", true}, {0, "a.RM", true},
        {0, "film.SWF", true},  {0, "movieswf", true}, {0, "notes.txt", false}, {0, "clip.avi.part", false},
        {1, "CLIP.AVI", true},  {1, "clip.mp4", false}, {6, "x.Flv", true},    {6, "xswf", true},
        {6, "x.avi", false},    {7, "README", true},   {7, "notes.txt", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shows(filters[c.Filter], c.Name), c.Shown) << c.Filter << " " << c.Name;
}

TEST_F(PickerTest, ChoosingAFileFillsTheFolderOnlyWhenItIsEmpty)
{
    struct Case {
        const char* Folder;
        bool PageSelected;
        const char* ExpectedFolder;
    };
    const Case cases[] = {
        {"", false, "/videos/sub/"},
        {"", true, "/videos/sub/"},
        {"   ", false, "   "},
        {"/out", true, "/out"},
        {"/out/", false, "/out/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("folder '") + c.Folder + "'");
        (c.PageSelected ? Form->PageRadioButton : Form->OpenRadioButton)->setChecked(true);
        Form->OpenEdit->setText("old.avi");
        Form->FolderEdit->setText(c.Folder);
        Desk.OpenFileAnswer = QStringLiteral("/videos/sub/CLIP.AVI");
        Form->OpenButtonClick();
        EXPECT_EQ(Form->OpenEdit->text(), "/videos/sub/CLIP.AVI");
        EXPECT_EQ(Form->FolderEdit->text(), c.ExpectedFolder);
        EXPECT_EQ(Form->PageRadioButton->isChecked(), c.PageSelected);
        EXPECT_EQ(Form->OpenRadioButton->isChecked(), !c.PageSelected);
    }
}

TEST_F(PickerTest, CancellingTheOpenDialogChangesNothing)
{
    Form->PageRadioButton->setChecked(true);
    Form->OpenEdit->setText("old.avi");
    Desk.OpenFileAnswer.reset();
    Form->OpenButtonClick();
    EXPECT_EQ(Form->OpenEdit->text(), "old.avi");
    EXPECT_EQ(Form->FolderEdit->text(), "");
    EXPECT_TRUE(Form->PageRadioButton->isChecked());
}

TEST_F(PickerTest, TheLastChosenFileIsTheNextInitialFile)
{
    struct Step {
        std::optional<QString> Answer;
        QString ExpectedInitial;
    };
    const Step steps[] = {
        {QStringLiteral("/a/one.avi"), ""},
        {std::nullopt, "/a/one.avi"},
        {QStringLiteral("/b/two.mp4"), "/a/one.avi"},
        {std::nullopt, "/b/two.mp4"},
    };
    for (const Step& step : steps) {
        // What the user types is not the dialog's choice.
        Form->OpenEdit->setText("/typed/elsewhere.avi");
        Desk.OpenFileAnswer = step.Answer;
        Form->OpenButtonClick();
        EXPECT_EQ(Desk.OpenFileInitial, step.ExpectedInitial);
    }
}

TEST_F(PickerTest, TheFolderPickerStartsAtTheFolderOfTheEditWhenItExists)
{
    QTemporaryDir root;
    const QString existing = root.path() + "/Videos";
    ASSERT_TRUE(QDir().mkpath(existing));
    QFile file(root.path() + "/plain.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case {
        QString Folder;
        QString ExpectedStart;
    };
    const Case cases[] = {
        {existing, existing},
        {existing + "/", existing + "/"},
        {root.path() + "/missing", ""},
        {root.path() + "/plain.txt", ""},
        {"", ""},
        {" " + existing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Folder.toStdString());
        Form->FolderEdit->setText(c.Folder);
        Desk.FolderAnswer.reset();
        const int shown = Desk.FolderPickerShown;
        Form->FolderButtonClick();
        EXPECT_EQ(Desk.FolderPickerShown, shown + 1);
        EXPECT_EQ(Desk.FolderTitle, "Select a Output folder");
        EXPECT_EQ(Desk.FolderStart, c.ExpectedStart);
        EXPECT_EQ(Form->FolderEdit->text(), c.Folder);
    }
}

TEST_F(PickerTest, TheFolderPickerChoiceReplacesTheFolderAndNoChoiceChangesNothing)
{
    struct Case {
        std::optional<QString> Answer;
        QString Expected;
    };
    const Case cases[] = {
        {QStringLiteral("/chosen/folder"), "/chosen/folder"},
        {std::nullopt, "/kept/"},
        {QString(), "/kept/"},
        {QStringLiteral("/"), "/"},
    };
    for (const Case& c : cases) {
        Form->FolderEdit->setText("/kept/");
        Desk.FolderAnswer = c.Answer;
        Form->FolderButtonClick();
        EXPECT_EQ(Form->FolderEdit->text(), c.Expected);
    }
}

// The real dialogs, configured as the window shows them, opened without a person and closed again.
class PickerRealDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Folder.isValid()); }

    void Touch(const QString& name)
    {
        QFile file(Folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // The names the dialog's list shows for its current folder once it has loaded them.
    static QStringList ListedNames(QFileDialog& dialog, qsizetype expectedCount)
    {
        auto* view = dialog.findChild<QListView*>("listView");
        EXPECT_NE(view, nullptr);
        if (!view)
            return {};
        const auto names = [view] {
            QStringList listed;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                listed.append(view->model()->index(row, 0, root).data().toString());
            listed.sort();
            return listed;
        };
        test::RunUntil([&] { return names().size() >= expectedCount; }, 5000);
        // Let the gatherer deliver anything that was still on its way.
        test::RunFor(200);
        return names();
    }

    QTemporaryDir Folder;
};

TEST_F(PickerRealDialogTest, OpenDialogListsNamesInAnyLetterCaseUnderTheFirstFilter)
{
    for (const char* name : {"CLIP.AVI", "clip.avi", "Movie.Mp4", "film.SWF", "notes.txt", "README"})
        Touch(name);
    const QStringList filters = QtNameFilters(ParseDialogFilter(OpenDialogFilter));
    QFileDialog dialog;
    ConfigureOpenDialog(dialog, filters, Folder.filePath("clip.avi"));
    dialog.show();

    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    // The descriptions alone name the filters, as the filter string writes them.
    EXPECT_EQ(dialog.selectedNameFilter(), "All support videos");
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(Folder.path()).canonicalPath());
    const QStringList expected = {"CLIP.AVI", "Movie.Mp4", "clip.avi", "film.SWF"};
    EXPECT_EQ(ListedNames(dialog, expected.size()), expected);

    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 8);
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_EQ(types->itemText(0), "All support videos");
    EXPECT_EQ(types->itemText(1), "AVI videos (*.avi)");
    EXPECT_EQ(types->itemText(7), "All files (*.*)");

    dialog.selectNameFilter(filters[1]);
    EXPECT_EQ(ListedNames(dialog, 2), QStringList({"CLIP.AVI", "clip.avi"}));
    dialog.selectNameFilter(filters[7]);
    EXPECT_EQ(ListedNames(dialog, 6),
              QStringList({"CLIP.AVI", "Movie.Mp4", "README", "clip.avi", "film.SWF", "notes.txt"}));
    dialog.reject();
}

// The cookies file's picker as the Options dialog asks for it: one file that exists, under the
// dialog's own title, the first filter chosen and the file shown before selected.
TEST_F(PickerRealDialogTest, TheDialogForOneFileTakesOneExistingFileUnderItsTitle)
{
    for (const char* name : {"cookies.txt", "other.txt", "notes.md"})
        Touch(name);
    const QStringList filters = {"Cookies files (*.txt)", "All files (*)"};
    QFileDialog dialog;
    ConfigureOpenFileDialog(dialog, "Choose a cookies file", filters, Folder.filePath("cookies.txt"));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Choose a cookies file");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    // The description alone names the filter, as for the open dialog.
    EXPECT_EQ(dialog.selectedNameFilter(), "Cookies files");
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(Folder.path()).canonicalPath());
    EXPECT_EQ(ListedNames(dialog, 2), QStringList({"cookies.txt", "other.txt"}));
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(dialog.selectedFiles().first()).fileName(), "cookies.txt");
    dialog.selectNameFilter(filters[1]);
    EXPECT_EQ(ListedNames(dialog, 3), QStringList({"cookies.txt", "notes.md", "other.txt"}));
    dialog.reject();
}

TEST_F(PickerRealDialogTest, FolderPickerShowsTheStartFolderSelectedInItsParent)
{
    ASSERT_TRUE(QDir(Folder.path()).mkpath("Videos"));
    ASSERT_TRUE(QDir(Folder.path()).mkpath("Other"));
    const QString videos = QDir(Folder.path()).canonicalPath() + "/Videos";
    for (const QString& start : {videos, videos + "/"}) {
        SCOPED_TRACE(start.toStdString());
        QFileDialog dialog;
        ConfigureFolderDialog(dialog, "Select a Output folder", start);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Select a Output folder");
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(Folder.path()).canonicalPath());
        EXPECT_EQ(ListedNames(dialog, 2), QStringList({"Other", "Videos"}));
        // Accepting at once chooses the start folder.
        EXPECT_EQ(dialog.selectedFiles(), QStringList({videos}));
        auto* view = dialog.findChild<QListView*>("listView");
        ASSERT_NE(view, nullptr);
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.first().data().toString(), "Videos");
        dialog.reject();
    }
}

TEST_F(PickerRealDialogTest, FolderPickerWithoutAFolderOpensAtItsOwnDefault)
{
    for (const QString& start : {QString(), Folder.filePath("missing")}) {
        QFileDialog plain;
        QFileDialog dialog;
        ConfigureFolderDialog(dialog, "Select a Output folder", start);
        EXPECT_EQ(dialog.directory(), plain.directory());
        EXPECT_EQ(dialog.selectedFiles(), plain.selectedFiles());
    }
}

// The side bar's entries: the folder each leads to and its text.
QList<SidebarPlace> SidebarEntries(QFileDialog& dialog)
{
    QList<SidebarPlace> entries;
    auto* sidebar = dialog.findChild<QAbstractItemView*>("sidebar");
    EXPECT_NE(sidebar, nullptr);
    if (!sidebar)
        return entries;
    const QList<QUrl> urls = dialog.sidebarUrls();
    const QAbstractItemModel* model = sidebar->model();
    for (int row = 0; row < model->rowCount() && row < urls.size(); ++row)
        entries.append({urls.at(row).toLocalFile(), model->index(row, 0).data().toString()});
    return entries;
}

TEST_F(PickerRealDialogTest, TheFolderPickersSideBarShowsEachPlaceByItsLabelAfterTheUsualEntries)
{
    ASSERT_TRUE(QDir(Folder.path()).mkpath("stick/VIDEO"));
    const QString video = QDir(Folder.path()).canonicalPath() + "/stick/VIDEO";
    QFileDialog plain;
    ConfigureFolderDialog(plain, "Select a Output folder", "");
    const QList<QUrl> usual = plain.sidebarUrls();

    QFileDialog dialog;
    ConfigureFolderDialog(dialog, "Select a Output folder", "", {{video, "PSP (/media/u/STICK)"}});
    EXPECT_EQ(dialog.sidebarUrls(), usual + QList<QUrl>{QUrl::fromLocalFile(video)});
    // Qt names the entry after its folder once it has read the folder's details; the label stays.
    dialog.setDirectory(QFileInfo(video).absolutePath());
    dialog.show();
    auto* files = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    bool loaded = false;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog, [&](const QString& path) {
        loaded = loaded || path == QFileInfo(video).absolutePath();
    });
    test::RunUntil([&] { return loaded; }, 5000);
    test::RunFor(200);
    const QList<SidebarPlace> entries = SidebarEntries(dialog);
    ASSERT_EQ(entries.size(), usual.size() + 1);
    EXPECT_EQ(entries.last().Folder, video);
    EXPECT_EQ(entries.last().Label, "PSP (/media/u/STICK)");
    // The usual entries keep their own names.
    for (qsizetype row = 0; row + 1 < entries.size(); ++row)
        EXPECT_FALSE(entries.at(row).Label.startsWith("PSP ("));
    dialog.reject();
}

class PspPickerTest : public test::FormFixture {
protected:
    void SetUp() override
    {
        const QString unavailable = test::FatVolume::Unavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
        FormFixture::SetUp();
    }
};

TEST_F(PspPickerTest, TheSelectDialogOffersEachMountedPspAndNoOtherVolume)
{
    std::optional<test::FatVolume> stick(std::in_place, QStringList{"PSP", "VIDEO"});
    test::FatVolume fresh({"psp"});
    test::FatVolume card({"DCIM"});
    for (const test::FatVolume* volume : {&*stick, &fresh, &card})
        ASSERT_TRUE(volume->Mounted()) << volume->Error.toStdString();
    const QString video = stick->Root() + "/VIDEO";

    Form->FolderButtonClick();
    ASSERT_EQ(Desk.FolderPickerShown, 1);
    QStringList folders;
    for (const SidebarPlace& place : Desk.FolderPlaces) {
        folders.append(place.Folder);
        if (place.Folder == video) {
            EXPECT_EQ(place.Label, "PSP (" + stick->Root() + ")");
        }
        if (place.Folder == fresh.Root()) {
            EXPECT_EQ(place.Label, "PSP (" + fresh.Root() + ")");
        }
    }
    EXPECT_TRUE(folders.contains(video)) << folders.join(", ").toStdString();
    EXPECT_TRUE(folders.contains(fresh.Root())) << "a stick without a video folder is offered by its root";
    EXPECT_FALSE(folders.contains(card.Root()));
    EXPECT_FALSE(folders.contains(card.Root() + "/VIDEO"));

    // Read when the dialog opens: a stick unmounted meanwhile is no longer offered.
    stick.reset();
    Form->FolderButtonClick();
    ASSERT_EQ(Desk.FolderPickerShown, 2);
    folders.clear();
    for (const SidebarPlace& place : Desk.FolderPlaces)
        folders.append(place.Folder);
    EXPECT_FALSE(folders.contains(video));
    EXPECT_TRUE(folders.contains(fresh.Root()));
}

}  // namespace
}  // namespace clipora
