// Dropping files, links, folders and text on the real window offscreen: drag-enter, drag-move and
// drop events as Qt delivers them, sent to every control the window shows, with the MIME data a
// file manager and a browser send.
#include "app/CommandLine.h"
#include "support/FatVolume.h"
#include "support/FormFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace clipora {
namespace {

const QString Watch = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
// Three actions are offered at once, as the default of DragAndDrop, so the target has to choose;
// the tests then check that the choice is a copy.
const Qt::DropActions FileManagerActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// The answer to each of the three events, read right after its delivery. DropAction says something
// about the target just when DropAccepted is true: a refused drop still carries the action Qt
// proposed.
struct DragOutcome {
    bool EnterAccepted = false;
    bool MoveAccepted = false;
    bool DropAccepted = false;
    Qt::DropAction DropAction = Qt::IgnoreAction;
};

// One drag over `target` and a drop there, in the order and with the carried-over acceptance that
// Qt's window gives a widget. The drop is sent even when the move was refused, so that a refused
// drag proves it changes nothing even if a drop came.
DragOutcome DragAndDrop(QWidget* target, const QMimeData& data, Qt::DropActions actions = FileManagerActions,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    DragOutcome outcome;
    // The drop event takes a QPointF but the two drag events a QPoint, so the centre is kept
    // unrounded here: a target 101 pixels wide gives 50.5, which toPoint makes 51.
    const QPointF position = QRectF(target->rect()).center();
    QDragEnterEvent enter(position.toPoint(), actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &enter);
    outcome.EnterAccepted = enter.isAccepted();

    QDragMoveEvent move(position.toPoint(), actions, &data, Qt::LeftButton, modifiers);
    // A new event starts out ignored and with Qt's proposed action. Without carrying over both
    // answers, a widget that decides on entry and leaves the moves alone would seem to refuse
    // here.
    move.setDropAction(enter.dropAction());
    move.setAccepted(enter.isAccepted());
    QCoreApplication::sendEvent(target, &move);
    outcome.MoveAccepted = move.isAccepted();

    // Nothing is carried over to the drop: it starts ignored, so DropAccepted is true just when
    // handling the drop itself accepted it. The button is already released by then, hence
    // NoButton.
    QDropEvent drop(position, actions, &data, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(target, &drop);
    outcome.DropAccepted = drop.isAccepted();
    outcome.DropAction = drop.dropAction();
    return outcome;
}

// What a file manager puts on a drag of files: the addresses and, for text editors, the paths.
std::unique_ptr<QMimeData> FileDrag(const QByteArray& uriList, const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    // The list goes in as raw bytes and not through setUrls, so that a test fixes the exact
    // encoding, host and line ends the window has to read.
    data->setData(QStringLiteral("text/uri-list"), uriList);
    data->setData(QStringLiteral("text/plain"), text.toUtf8());
    return data;
}

// A drag without an address list: a link in it can be recognised from its text alone.
std::unique_ptr<QMimeData> TextDrag(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// The visible state a drop may change.
struct FormState {
    // State() fills this struct by position, so the order of the fields here and of the values
    // there must change together.
    QString Open, Page, Folder;
    bool OpenSelected = false, PageSelected = false;
    // Counted since the last Reset. They show a flicker the two flags above would hide: a button
    // switched on, off and on again ends up checked like one switched on once, but counts 2.
    int OpenSelections = 0, PageSelections = 0;
    QStringList Log;
    // A new field joins this comparison by itself, but State() and PrintTo have to be extended by
    // hand.
    bool operator==(const FormState&) const = default;
};

// GoogleTest calls this to print a failed comparison. Of the log it gives just the number of
// lines, so two states that differ in the wording of a line print alike.
void PrintTo(const FormState& s, std::ostream* out)
{
    *out << "{Open \"" << s.Open.toStdString() << "\", Page \"" << s.Page.toStdString() << "\", Folder \""
         << s.Folder.toStdString() << "\", selected " << (s.OpenSelected ? "open" : "")
         << (s.PageSelected ? "page" : "") << ", selections " << s.OpenSelections << "/" << s.PageSelections
         << ", log lines " << s.Log.size() << "}";
}

// Real files in a temporary folder plus counters on the two radio buttons. Most tests follow one
// pattern: Reset puts the window into a known state, State records it, DragAndDrop acts, and a
// second State is compared with what was expected.
class DropTest : public test::FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        ASSERT_TRUE(Files.isValid());
        // The blank and the accented letter make the folder's address differ from its path ("%20",
        // "%C3%A9"), so a drop handler that forgets to decode gets a folder that doesn't exist.
        Folder = Files.path() + "/Mes vidéos";
        ASSERT_TRUE(QDir().mkdir(Folder));
        Clip = test::WriteTestFile(Files.path() + "/clip.mp4");
        Other = test::WriteTestFile(Files.path() + "/other.avi");
        Odd = test::WriteTestFile(Files.path() + QString::fromUtf8("/Käse clip 日本.mp4"));
        // The signal comes for both directions; adding the bool counts switching on as 1 and
        // switching off as 0. Checking a button that is already checked emits nothing and leaves
        // the count alone.
        QObject::connect(Form->OpenRadioButton, &QRadioButton::toggled, [this](bool on) { OpenSelections += on; });
        QObject::connect(Form->PageRadioButton, &QRadioButton::toggled, [this](bool on) { PageSelections += on; });
    }

    // Every widget that shows in the window, the window itself included: a drag can arrive at any.
    QList<QWidget*> Targets() const
    {
        // findChildren doesn't return the widget it is called on, so the window is put in first.
        QList<QWidget*> targets{Form.get()};
        for (QWidget* widget : Form->findChildren<QWidget*>()) {
            // isVisibleTo tells whether a widget would show once the window does. isVisible would
            // be false for all of them while the window hasn't been shown, and the list would
            // shrink to the window.
            if (widget->isVisibleTo(Form.get()))
                targets.append(widget);
        }
        return targets;
    }

    // Used in failure messages. Widgets are matched by address; one that is not in the table, such
    // as an inner part of a Qt control, is named by its class, as in "a QScrollBar".
    std::string NameOf(const QWidget* widget) const
    {
        const TCliporaForm& f = *Form;
        const std::pair<const QWidget*, const char*> names[] = {
            {&f, "window"}, {f.Panel, "Panel"}, {f.Image, "Image"}, {f.InputGroupBox, "InputGroupBox"},
            {f.OpenRadioButton, "OpenRadioButton"}, {f.PageRadioButton, "PageRadioButton"},
            {f.OpenEdit, "OpenEdit"}, {f.PageEdit, "PageEdit"}, {f.OpenButton, "OpenButton"},
            {f.PageLabel, "PageLabel"}, {f.OutputGroupBox, "OutputGroupBox"}, {f.FolderEdit, "FolderEdit"},
            {f.FolderButton, "FolderButton"}, {f.AudioCheckBox, "AudioCheckBox"}, {f.OptionsButton, "OptionsButton"},
            {f.LogGroupBox, "LogGroupBox"},
            {f.LogMemo, "LogMemo"}, {f.LogMemo->viewport(), "LogMemo's viewport"},
            {f.ConvertButton, "ConvertButton"}, {f.CloseButton, "CloseButton"}, {f.WWWLabel, "WWWLabel"}};
        for (const auto& [named, name] : names) {
            if (named == widget)
                return name;
        }
        return std::string("a ") + widget->metaObject()->className();
    }

    // Where a dropped folder is expected to be taken: the group box and whatever lies in it at any
    // depth, because a drag arrives at the innermost widget under the pointer.
    bool OnOutput(const QWidget* target) const
    {
        return target == Form->OutputGroupBox || Form->OutputGroupBox->isAncestorOf(target);
    }

    void Reset(bool pageSelected)
    {
        // Three different texts, so that a later comparison shows which edit was changed and that
        // the others kept theirs.
        Form->OpenEdit->setText("typed file");
        Form->PageEdit->setText("typed page");
        Form->FolderEdit->setText("typed folder");
        (pageSelected ? Form->PageRadioButton : Form->OpenRadioButton)->setChecked(true);
        // The counts are cleared last: checking the button just above can raise toggled, which
        // would otherwise count as a selection made by the drop.
        OpenSelections = 0;
        PageSelections = 0;
    }

    FormState State() const
    {
        // Reset doesn't clear the log, so its lines add up over a test. Two states can be compared
        // when nothing was logged between them, which is also how an unexpected log line is
        // noticed.
        return {Form->OpenEdit->text(),         Form->PageEdit->text(),         Form->FolderEdit->text(),
                Form->OpenRadioButton->isChecked(), Form->PageRadioButton->isChecked(), OpenSelections,
                PageSelections,                 Form->Log.Lines()};
    }

    QString Encoded(const QString& path) const { return "file://" + path; }

    QTemporaryDir Files;
    QString Folder, Clip, Other, Odd;
    int OpenSelections = 0;
    int PageSelections = 0;
};

// Runs each offer on each target. The expected result is the state before the drag with the
// changes of that kind of offer applied, so whatever a case doesn't mention must stay as it was.
TEST_F(DropTest, EveryControlTakesWhatTheDropMeansAndRefusesTheRest)
{
    // What is expected of one kind of drag on one target, from the state before it.
    enum class Expect { OpenFile, WatchPage, OutputFolderOrRefuse, InsertIntoEditOrRefuse, Refuse };
    struct Offer {
        const char* Name;
        // A factory, so that each drag gets data of its own that no earlier target has touched.
        std::function<std::unique_ptr<QMimeData>()> Make;
        Expect What;
        // The text the drop should leave in its edit, or for plain text the piece inserted; empty
        // where the offer is refused everywhere.
        QString Result;
    };
    // Written out by hand and not made by QUrl, so that the decoding is checked against fixed
    // UTF-8 bytes: "ä" is C3 A4, "日" is E6 97 A5.
    const QByteArray oddEncoded =
        (Files.path() + "/K%C3%A4se%20clip%20%E6%97%A5%E6%9C%AC.mp4").toUtf8();
    const QString host = QSysInfo::machineHostName();
    // With an empty host the row below would build the same address as "one file" and prove
    // nothing about host names.
    ASSERT_FALSE(host.isEmpty());
    const std::vector<Offer> offers = {
        {"one file", [&] { return FileDrag(Encoded(Clip).toUtf8() + "\r\n", Clip); }, Expect::OpenFile, Clip},
        {"several files",
         [&] { return FileDrag((Encoded(Other) + "\r\n" + Encoded(Clip) + "\r\n").toUtf8(), Other + "\n" + Clip); },
         Expect::OpenFile, "\"" + Other + "\" \"" + Clip + "\""},
        {"blanks and non-ASCII letters, percent-encoded",
         [&] { return FileDrag("file://" + oddEncoded + "\r\n", Odd); }, Expect::OpenFile, Odd},
        {"file named with this machine's host",
         [&] { return FileDrag(("file://" + host + Clip).toUtf8() + "\r\n", Clip); }, Expect::OpenFile, Clip},
        {"folder", [&] { return FileDrag(QUrl::fromLocalFile(Folder).toEncoded() + "\r\n", Folder); },
         Expect::OutputFolderOrRefuse, Folder},
        {"link from a browser",
         [&] { return FileDrag(Watch.toUtf8() + "\r\n", Watch); }, Expect::WatchPage, Watch},
        {"address as text", [&] { return TextDrag("  " + Watch + "\n"); }, Expect::WatchPage, Watch},
        {"plain text", [&] { return TextDrag("hello"); }, Expect::InsertIntoEditOrRefuse, "hello"},
        {"file on another host",
         [&] { return FileDrag(("file://elsewhere.invalid" + Clip).toUtf8() + "\r\n", Clip); }, Expect::Refuse, ""},
        {"file that is gone",
         [&] { return FileDrag(Encoded(Files.path() + "/gone.mp4").toUtf8() + "\r\n", Files.path() + "/gone.mp4"); },
         Expect::Refuse, ""},
        {"picture", [&] {
             auto data = std::make_unique<QMimeData>();
             // Just the type counts here: the data has neither text nor addresses, so there is
             // nothing for the window or an edit to take.
             data->setData("image/png", "\x89PNG");
             return data;
         }, Expect::Refuse, ""},
    };

    const QList<QWidget*> targets = Targets();
    // Guards the matrix itself: a control that no longer shows would drop out of Targets()
    // unnoticed, and its drags would no longer be tested.
    for (QWidget* named : std::initializer_list<QWidget*>{
             Form.get(), Form->Panel, Form->Image, Form->InputGroupBox, Form->OpenRadioButton, Form->PageRadioButton,
             Form->OpenEdit, Form->PageEdit, Form->OpenButton, Form->PageLabel, Form->OutputGroupBox,
             Form->FolderEdit, Form->FolderButton, Form->AudioCheckBox, Form->LogGroupBox, Form->LogMemo,
             Form->LogMemo->viewport(), Form->ConvertButton, Form->CloseButton, Form->WWWLabel})
        ASSERT_TRUE(targets.contains(named)) << NameOf(named);

    for (const Offer& offer : offers) {
        for (QWidget* target : targets) {
            SCOPED_TRACE(std::string(offer.Name) + " on " + NameOf(target));
            // The other input kind is selected beforehand, so that taking a drop has to select.
            Reset(offer.What != Expect::WatchPage);
            // Taken after Reset, so the counts in it are 0 and the cases below set just what the
            // drop should change.
            FormState expected = State();
            bool taken = true;
            QLineEdit* edit = qobject_cast<QLineEdit*>(target);
            switch (offer.What) {
            case Expect::OpenFile:
                expected.Open = offer.Result;
                expected.OpenSelected = true;
                expected.PageSelected = false;
                // Exactly one: 0 would mean the kind wasn't switched, 2 that it was switched back
                // and forth.
                expected.OpenSelections = 1;
                break;
            case Expect::WatchPage:
                expected.Page = offer.Result;
                expected.PageSelected = true;
                expected.OpenSelected = false;
                expected.PageSelections = 1;
                break;
            case Expect::OutputFolderOrRefuse:
                // Anywhere outside the Output box the folder is refused, and the expected state
                // stays the one before the drag.
                taken = OnOutput(target);
                if (taken)
                    expected.Folder = offer.Result;
                break;
            // Only line edits take plain text; the log, a QPlainTextEdit, is expected to refuse
            // it.
            case Expect::InsertIntoEditOrRefuse: taken = edit != nullptr; break;
            case Expect::Refuse: taken = false; break;
            }

            // The events hold just a pointer to the data, so it has to live until all three are
            // delivered.
            const std::unique_ptr<QMimeData> data = offer.Make();
            const DragOutcome outcome = DragAndDrop(target, *data);
            EXPECT_EQ(outcome.EnterAccepted, taken);
            EXPECT_EQ(outcome.MoveAccepted, taken);
            EXPECT_EQ(outcome.DropAccepted, taken);

            if (offer.What == Expect::InsertIntoEditOrRefuse && edit) {
                // Qt's own handling: the text goes in at the drop point, the rest stays.
                const QString before = edit == Form->OpenEdit   ? expected.Open
                                       : edit == Form->PageEdit ? expected.Page
                                                                : expected.Folder;
                // Needed besides the next check, which an unchanged edit would pass too: taking
                // "hello" out of "typed file" leaves "typed file". With the text inserted, as in
                // "typed hellofile", both hold wherever the drop point was.
                EXPECT_NE(edit->text(), before);
                EXPECT_EQ(QString(edit->text()).remove(offer.Result), before);
                (edit == Form->OpenEdit ? expected.Open : edit == Form->PageEdit ? expected.Page : expected.Folder) =
                    edit->text();
            } else if (taken) {
                // Copy: a file manager told "move" would take the user's file away.
                EXPECT_EQ(outcome.DropAction, Qt::CopyAction);
            }
            // Compares the whole window, so a refused drag that moved a selection, wrote to the
            // log or touched another edit fails here.
            EXPECT_EQ(State(), expected);
        }
    }
}

TEST_F(DropTest, ADropTakesTheInputKindAsEnteringItsEditDoesOnce)
{
    Form->show();
    QApplication::setActiveWindow(Form.get());
    // Focus belongs to the active window: before activation QApplication::focusWidget() would not
    // report the edit, and the checks below could not succeed.
    ASSERT_TRUE(test::RunUntil([&] { return Form->isActiveWindow(); }, 5000));

    Reset(true);
    // The focus starts away from both edits, so that its arrival in one of them can be seen.
    Form->LogMemo->setFocus();
    const std::unique_ptr<QMimeData> file = FileDrag(Encoded(Clip).toUtf8() + "\r\n", Clip);
    ASSERT_TRUE(DragAndDrop(Form->Image, *file).DropAccepted);
    EXPECT_TRUE(Form->OpenRadioButton->isChecked());
    EXPECT_FALSE(Form->PageRadioButton->isChecked());
    // The click handler of the selected radio button moves the focus into its edit, whose Enter
    // handler then finds nothing more to do.
    EXPECT_TRUE(test::RunUntil([&] { return QApplication::focusWidget() == Form->OpenEdit; }, 5000));
    // Lets events still pending run, so that a late second selection or a focus that jumps on
    // shows up in the checks that follow.
    test::RunFor(50);
    EXPECT_EQ(QApplication::focusWidget(), Form->OpenEdit);
    EXPECT_EQ(OpenSelections, 1);
    EXPECT_EQ(PageSelections, 0);
    EXPECT_EQ(Form->OpenEdit->text(), Clip);

    // With the kind already chosen, a drop only replaces the text, as entering the edit would.
    Form->LogMemo->setFocus();
    const std::unique_ptr<QMimeData> other = FileDrag(Encoded(Other).toUtf8() + "\r\n", Other);
    ASSERT_TRUE(DragAndDrop(Form->LogMemo->viewport(), *other).DropAccepted);
    test::RunFor(50);
    EXPECT_EQ(Form->OpenEdit->text(), Other);
    EXPECT_EQ(OpenSelections, 1);
    // Open was already checked, so no toggled signal came and nothing moved the focus: it stays in
    // the log, unlike after the first drop.
    EXPECT_EQ(QApplication::focusWidget(), Form->LogMemo);

    // A link dropped on the Output group box makes the watch page the input the same way.
    const std::unique_ptr<QMimeData> link = TextDrag(Watch);
    ASSERT_TRUE(DragAndDrop(Form->OutputGroupBox, *link).DropAccepted);
    EXPECT_TRUE(Form->PageRadioButton->isChecked());
    EXPECT_TRUE(test::RunUntil([&] { return QApplication::focusWidget() == Form->PageEdit; }, 5000));
    test::RunFor(50);
    EXPECT_EQ(PageSelections, 1);
    // Choosing the page switches Open off, which adds 0, so the count stays at 1 from the first
    // drop.
    EXPECT_EQ(OpenSelections, 1);
    EXPECT_EQ(Form->PageEdit->text(), Watch);
    EXPECT_EQ(Form->OpenEdit->text(), Other);
}

TEST_F(DropTest, NothingIsTakenWhileAJobRunsAndAllIsAgainOnceItHasEnded)
{
    QTemporaryDir temp;
    const test::ScopedTemporaryFolder tmpDir(temp.path());
    // The fake converter waits until the file "go" exists, which keeps the job running for as long
    // as the drags below need.
    Tools.SetPlan("ffmpeg", "wait-file " + temp.path() + "/go\n");
    Form->OpenEdit->setText(Clip);
    Form->FolderEdit->setText(OutFolder());
    Form->OpenRadioButton->setChecked(true);
    Form->ConvertButton->click();
    // The disabled edit shows that the job really started; otherwise the refusals below would be
    // tested on an idle window.
    ASSERT_FALSE(Form->FolderEdit->isEnabled());
    // Choosing the input for the job may have counted a selection, so the counts start again here.
    OpenSelections = 0;
    PageSelections = 0;

    // Built by a lambda because an initializer list would copy its elements and unique_ptr can't
    // be copied. The order matters: the file at the front and the folder at index 1 are dropped
    // again after the job.
    const std::vector<std::unique_ptr<QMimeData>> drags = [&] {
        std::vector<std::unique_ptr<QMimeData>> list;
        list.push_back(FileDrag(Encoded(Other).toUtf8() + "\r\n", Other));
        list.push_back(FileDrag(QUrl::fromLocalFile(Folder).toEncoded() + "\r\n", Folder));
        list.push_back(FileDrag(Watch.toUtf8() + "\r\n", Watch));
        list.push_back(TextDrag(Watch));
        list.push_back(TextDrag("hello"));
        return list;
    }();
    const FormState before = State();
    for (const auto& data : drags) {
        for (QWidget* target : Targets()) {
            SCOPED_TRACE(data->text().toStdString() + " on " + NameOf(target));
            const DragOutcome outcome = DragAndDrop(target, *data);
            EXPECT_FALSE(outcome.EnterAccepted);
            EXPECT_FALSE(outcome.MoveAccepted);
            EXPECT_FALSE(outcome.DropAccepted);
        }
    }
    EXPECT_EQ(State(), before);

    // Releases the converter. The drops after it must wait for the end of the job, since until
    // then they would be refused.
    test::WriteTestFile(temp.path() + "/go");
    ASSERT_TRUE(WaitForJobEnd());
    // The same data that was refused during the job is taken now, so the refusal came from the
    // running job and not from the data.
    EXPECT_TRUE(DragAndDrop(Form->OpenEdit, *drags.front()).DropAccepted);
    EXPECT_EQ(Form->OpenEdit->text(), Other);
    EXPECT_TRUE(DragAndDrop(Form->FolderEdit, *drags[1]).DropAccepted);
    EXPECT_EQ(Form->FolderEdit->text(), Folder);
}

TEST_F(DropTest, ADropIsAnsweredWithCopyEvenWhenTheUserAsksToMove)
{
    Reset(false);
    const std::unique_ptr<QMimeData> file = FileDrag(Encoded(Clip).toUtf8() + "\r\n", Clip);
    // Shift in a file manager proposes a move.
    DragOutcome outcome = DragAndDrop(Form->OpenEdit, *file, FileManagerActions, Qt::ShiftModifier);
    EXPECT_TRUE(outcome.DropAccepted);
    // With Shift held Qt proposes a move, so the copy seen here must have been set by the window.
    EXPECT_EQ(outcome.DropAction, Qt::CopyAction);
    EXPECT_EQ(Form->OpenEdit->text(), Clip);

    const std::unique_ptr<QMimeData> link = FileDrag(Watch.toUtf8() + "\r\n", Watch);
    // Copy isn't on offer, and Qt would propose the move. The expected answer is the link, the one
    // remaining action that leaves the source alone.
    outcome = DragAndDrop(Form->PageEdit, *link, Qt::MoveAction | Qt::LinkAction);
    EXPECT_TRUE(outcome.DropAccepted);
    EXPECT_EQ(outcome.DropAction, Qt::LinkAction);
    EXPECT_EQ(Form->PageEdit->text(), Watch);

    // A source that offers nothing but a move is refused.
    Reset(false);
    const FormState before = State();
    // The same file was taken at the start of this test, so the offered action is the one reason
    // left for a refusal.
    outcome = DragAndDrop(Form->OpenEdit, *file, Qt::MoveAction);
    EXPECT_FALSE(outcome.EnterAccepted);
    EXPECT_FALSE(outcome.DropAccepted);
    EXPECT_EQ(State(), before);
}

// Data that counts how often the window asks for the addresses: across programs each request is a
// round trip to the dragging program.
class CountingMimeData : public QMimeData {
public:
    // Mutable because the count goes up inside retrieveData, which is const.
    mutable int AddressReads = 0;

protected:
    // QMimeData's getters fetch their content through this function, so each real read is seen.
    // Asking merely whether a format is present goes through formats() and isn't counted.
    QVariant retrieveData(const QString& type, QMetaType metaType) const override
    {
        if (type == QLatin1String("text/uri-list"))
            ++AddressReads;
        return QMimeData::retrieveData(type, metaType);
    }
};

TEST_F(DropTest, AddressesAreReadWhenTheDragEntersAndWhenItDropsNotOnEveryMove)
{
    Reset(true);
    CountingMimeData data;
    data.setData(QStringLiteral("text/uri-list"), Encoded(Clip).toUtf8() + "\r\n");
    const QPoint position = Form->LogMemo->viewport()->rect().center();
    // The events are sent one by one and not through DragAndDrop, because the count has to be read
    // between entering and moving and there are many moves.
    QDragEnterEvent enter(position, FileManagerActions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form->LogMemo->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    const int readsToEnter = data.AddressReads;
    // Shows that the counter sees the window's reads; without it the comparison after the moves
    // could pass as 0 against 0.
    EXPECT_GE(readsToEnter, 1);
    for (int i = 0; i < 20; ++i) {
        // The pointer wanders over five neighbouring points, so the moves aren't all at one and
        // the same place.
        QDragMoveEvent move(position + QPoint(i % 5, 0), FileManagerActions, &data, Qt::LeftButton, Qt::NoModifier);
        move.setAccepted(true);
        QCoreApplication::sendEvent(Form->LogMemo->viewport(), &move);
        EXPECT_TRUE(move.isAccepted());
    }
    EXPECT_EQ(data.AddressReads, readsToEnter);
    QDropEvent drop(position, FileManagerActions, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form->LogMemo->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(Form->OpenEdit->text(), Clip);
    // The drop may read as often as entering did, but no more: with 1 read to enter, the total may
    // be 2 at most.
    EXPECT_LE(data.AddressReads, 2 * readsToEnter);
}

TEST_F(DropTest, FilesAndAddressesGivenAtStartFillTheWindowAsTheirDropWould)
{
    struct Case {
        const char* What;
        QStringList Arguments;
        std::function<std::unique_ptr<QMimeData>()> Drag;   // the same, dragged from a file manager or browser
        bool PageSelected;
        QString Open, Page;
    };
    // In the mixed row the file wins: Open gets the file, and the address after it is dropped from
    // both ways in.
    const std::vector<Case> cases = {
        {"one file, named from the working folder", {"clip.mp4"},
         [&] { return FileDrag(Encoded(Clip).toUtf8() + "\r\n", Clip); }, false, Clip, "typed page"},
        {"several files", {Other, "clip.mp4"},
         [&] { return FileDrag((Encoded(Other) + "\r\n" + Encoded(Clip) + "\r\n").toUtf8(), Other + "\n" + Clip); },
         false, "\"" + Other + "\" \"" + Clip + "\"", "typed page"},
        {"an address", {Watch}, [&] { return FileDrag(Watch.toUtf8() + "\r\n", Watch); }, true, "typed file", Watch},
        {"a file and an address", {Clip, Watch},
         [&] { return FileDrag((Encoded(Clip) + "\r\n" + Watch + "\r\n").toUtf8(), Clip + "\n" + Watch); }, false,
         Clip, "typed page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Selects the kind the case doesn't expect, so that a correct end state has to come from
        // the arguments.
        Reset(!c.PageSelected);
        // The first argument stands for the program's name. The folder passed along is the one
        // relative names start from, so "clip.mp4" becomes the full path in Clip.
        Form->TakeFromCommandLine(ReadCommandLine(QStringList{"clipora"} + c.Arguments, Files.path()).Given);
        const FormState given = State();
        EXPECT_EQ(given.Open, c.Open);
        EXPECT_EQ(given.Page, c.Page);
        EXPECT_EQ(given.PageSelected, c.PageSelected);
        EXPECT_EQ(given.OpenSelected, !c.PageSelected);

        Reset(!c.PageSelected);
        const std::unique_ptr<QMimeData> data = c.Drag();
        ASSERT_TRUE(DragAndDrop(Form.get(), *data).DropAccepted);
        // Also covers what the checks above leave out: the folder edit, the number of selections
        // and the log must be the same for both ways.
        EXPECT_EQ(given, State());
    }
}

// A folder dropped on the Output box becomes the output folder, but the command line lands on the
// window as a whole: a folder named there is no output folder, and is taken as a drop of it on the
// window would be, that is not at all, or left out of a row of files.
TEST_F(DropTest, AFolderNamedAtStartIsNeverTheOutputFolder)
{
    const QString folderUri = QUrl::fromLocalFile(Folder).toEncoded();
    struct Case {
        const char* What;
        QStringList Arguments;
        QByteArray UriList;   // the same, dragged from a file manager
        QString Open;          // what the Open box then shows
    };
    // The rows show that the first entry decides: a folder in front has the whole row refused on
    // the window, while a folder behind a file is left out and the files around it are taken.
    const std::vector<Case> cases = {
        {"a folder alone", {Folder}, folderUri.toUtf8() + "\r\n", "typed file"},
        {"a folder named from the working folder", {QFileInfo(Folder).fileName()}, folderUri.toUtf8() + "\r\n",
         "typed file"},
        {"a folder before a file", {Folder, Clip}, (folderUri + "\r\n" + Encoded(Clip) + "\r\n").toUtf8(),
         "typed file"},
        {"a folder among files", {Clip, Folder, Other},
         (Encoded(Clip) + "\r\n" + folderUri + "\r\n" + Encoded(Other) + "\r\n").toUtf8(),
         "\"" + Clip + "\" \"" + Other + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The drop of the same on the Output box would choose the folder: the check below can fail.
        Reset(false);
        const auto onOutput = FileDrag(c.UriList, c.Arguments.join('\n'));
        DragAndDrop(Form->OutputGroupBox, *onOutput);
        // "typed file" marks the rows that begin with the folder, which the Output box takes. In
        // the last row a file comes first, so the drop counts as files and the folder edit keeps
        // its text.
        EXPECT_EQ(Form->FolderEdit->text(), c.Open == "typed file" ? Folder : "typed folder");

        // The page selected beforehand, so that taking the files has to select them.
        Reset(true);
        FormState expected = State();
        if (c.Open != "typed file") {
            expected.Open = c.Open;
            expected.OpenSelected = true;
            expected.PageSelected = false;
            expected.OpenSelections = 1;
        }
        Form->TakeFromCommandLine(ReadCommandLine(QStringList{"clipora"} + c.Arguments, Files.path()).Given);
        EXPECT_EQ(State(), expected);

        Reset(true);
        const auto onWindow = FileDrag(c.UriList, c.Arguments.join('\n'));
        // Accepted just where files are taken; the state after it must equal the one the command
        // line gave, selection count included.
        EXPECT_EQ(DragAndDrop(Form.get(), *onWindow).DropAccepted, c.Open != "typed file");
        EXPECT_EQ(State(), expected);
    }
}

TEST_F(DropTest, APspsRootDroppedOnTheOutputBoxChoosesItsVideoFolder)
{
    const QString unavailable = test::FatVolume::Unavailable();
    // A non-empty text is the reason why no FAT volume can be had here, and the test is skipped
    // with it.
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    test::FatVolume stick({"PSP/GAME", "VIDEO"});
    test::FatVolume fresh({"Psp"});
    test::FatVolume card({"DCIM"});
    for (const test::FatVolume* volume : {&stick, &fresh, &card})
        ASSERT_TRUE(volume->Mounted()) << volume->Error.toStdString();
    struct Case {
        const char* What;
        QString Dropped;
        QString Expected;
    };
    // The root and its PSP folder lead to VIDEO where that exists; a deeper folder, or a volume
    // lacking either of the two, stays as dropped.
    const Case cases[] = {
        {"a stick's root", stick.Root(), stick.Root() + "/VIDEO"},
        {"its PSP folder", stick.Root() + "/PSP", stick.Root() + "/VIDEO"},
        {"another folder on it", stick.Root() + "/PSP/GAME", stick.Root() + "/PSP/GAME"},
        {"a stick without a video folder: Convert makes it", fresh.Root(), fresh.Root()},
        {"a card without a PSP folder", card.Root(), card.Root()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A text that no case drops or expects, so the first check below proves that this drop
        // wrote the edit and not an earlier one.
        Form->FolderEdit->setText("/before/");
        const auto data = FileDrag(QUrl::fromLocalFile(c.Dropped).toEncoded() + "\r\n", c.Dropped);
        ASSERT_TRUE(DragAndDrop(Form->OutputGroupBox, *data).DropAccepted);
        // Shown as dropped at once; what it stands for once its volume has answered.
        EXPECT_EQ(Form->FolderEdit->text(), c.Dropped);
        // The volume is looked at after the drop has returned. Without this wait the rows whose
        // folder should stay unchanged would pass before the answer had come.
        ASSERT_TRUE(test::RunUntil([&] { return !FormTestAccess::DropAwaitsVolume(*Form); }));
        EXPECT_EQ(Form->FolderEdit->text(), c.Expected);
    }
    EXPECT_FALSE(QFileInfo::exists(fresh.Root() + "/VIDEO")) << "a drop made a folder";
}

}  // namespace
}  // namespace clipora
