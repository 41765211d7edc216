// The window's start, its settings, the clipboard pickup, the control switch, closing and
// destruction.
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <csignal>
#include <vector>
#include <optional>
#include <sys/stat.h>

namespace clipora {
namespace {

using test::FormFixture;
using A = FormTestAccess;

class FormLifecycleTest : public FormFixture {
protected:
    void Restart()
    {
        DestroyForm();
        CreateForm();
    }

    QString SettingsText() const
    {
        QFile file(Tools.Path() + "Clipora.ini");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<none>");
    }
};

TEST_F(FormLifecycleTest, FirstStartHasDefaultsAndExitCreatesTheSettingsFile)
{
    EXPECT_EQ(SettingsText(), "<none>");
    EXPECT_TRUE(Form->OpenRadioButton->isChecked());
    EXPECT_EQ(Form->FolderEdit->text(), "");
    EXPECT_EQ(ConverterStage::ReadBufferSize, 1024u);
    EXPECT_EQ(A::AppFolder(*Form), Tools.Path());
    DestroyForm();
    EXPECT_EQ(SettingsText(), "[convert]\nfolder=\ninput=0\n");
}

TEST_F(FormLifecycleTest, FolderComesBackUnchangedThroughARestart)
{
    const QStringList folders = {"/home/me/My Videos", "/a,b;c", "/q\"uoted\"", "C:\\Videos\\", "/Überall/Vidéos",
                                 "/trailing/", ""};
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        Form->FolderEdit->setText(folder);
        Restart();
        EXPECT_EQ(Form->FolderEdit->text(), folder);
    }
}

TEST_F(FormLifecycleTest, InputKindFromTheSettingsFile)
{
    struct Case {
        const char* Value;
        bool Page;
    };
    const std::vector<Case> cases = {{"input=0\n", false}, {"input=1\n", true}, {"input=7\n", true},
                                     {"input=-1\n", true}, {"input=abc\n", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        DestroyForm();
        Tools.WriteSettings(QString("[convert]\nfolder=/x\n") + c.Value);
        CreateForm();
        EXPECT_EQ(Form->PageRadioButton->isChecked(), c.Page);
        EXPECT_EQ(Form->OpenRadioButton->isChecked(), !c.Page);
        // The selected one is the tab stop.
        EXPECT_EQ(Form->PageRadioButton->focusPolicy() == Qt::StrongFocus, c.Page);
        EXPECT_EQ(Form->OpenRadioButton->focusPolicy() == Qt::StrongFocus, !c.Page);
    }
}

TEST_F(FormLifecycleTest, OtherSectionsAndKeysSurviveTheWriteAtExit)
{
    DestroyForm();
    Tools.WriteSettings("; kept\n[window]\nleft=10\n[convert]\nfolder=/old\nextra=1\ninput=0\n");
    CreateForm();
    Form->FolderEdit->setText("/new place");
    Form->PageRadioButton->setChecked(true);
    DestroyForm();
    EXPECT_EQ(SettingsText(), "; kept\n[window]\nleft=10\n[convert]\nfolder=/new place\nextra=1\ninput=1\n");
}

TEST_F(FormLifecycleTest, SiteSettingChangesTheWatchPrefixAndIsNeverWritten)
{
    DestroyForm();
    Tools.WriteSettings("[convert]\nsite=HTTP://Videos.Example\n");
    Desk.Clipboard = "http://videos.example/watch?v=abcdefghijk";
    CreateForm();
    EXPECT_EQ(Form->SitePrefix(), "http://videos.example");
    EXPECT_EQ(Form->PageEdit->text(), Desk.Clipboard);
    EXPECT_TRUE(Form->PageLabel->text().startsWith("Example: http://videos.example/watch?v="));
    DestroyForm();
    EXPECT_TRUE(SettingsText().contains("site=HTTP://Videos.Example\n"));
}

// Sets an environment variable (or unsets it, for nullopt) for as long as it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<QString>& value)
        : Name(name), Old(qgetenv(name)), HadOld(qEnvironmentVariableIsSet(name))
    {
        if (value)
            qputenv(Name, QFile::encodeName(*value));
        else
            qunsetenv(Name);
    }
    ~ScopedVariable()
    {
        if (HadOld)
            qputenv(Name, Old);
        else
            qunsetenv(Name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* Name;
    QByteArray Old;
    bool HadOld;
};

QString FileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<none>");
}

// A program folder the user cannot write (here: one that is not there) keeps the settings in the
// user's configuration folder, made on the first exit, and finds them there at the next start.
TEST_F(FormLifecycleTest, ProgramFolderNotWritableKeepsTheSettingsInTheConfigurationFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    struct Case {
        const char* Name;
        std::optional<QString> ConfigHome;
        QString Expected;
    };
    const std::vector<Case> cases = {
        {"XDG_CONFIG_HOME unset", std::nullopt, home.path() + "/.config/Clipora/Clipora.ini"},
        {"XDG_CONFIG_HOME empty", QString(), home.path() + "/.config/Clipora/Clipora.ini"},
        {"XDG_CONFIG_HOME set", home.path() + "/my config", home.path() + "/my config/Clipora/Clipora.ini"},
    };
    // The fixture's own window wrote into the tools' folder; that file must stay out of play.
    DestroyForm();
    ASSERT_TRUE(QFile::remove(Tools.Path() + "Clipora.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DestroyForm();
        ASSERT_TRUE(QDir(home.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(home.path()));
        const ScopedVariable homeVariable("HOME", home.path());
        const ScopedVariable configVariable("XDG_CONFIG_HOME", c.ConfigHome);
        AppFolder = Tools.Path() + "not-there/";

        CreateForm();
        EXPECT_EQ(A::AppFolder(*Form), AppFolder);
        EXPECT_EQ(Form->FolderEdit->text(), "");
        Form->FolderEdit->setText("/home/me/PSP Videos");
        Form->PageRadioButton->setChecked(true);
        DestroyForm();
        EXPECT_EQ(FileText(c.Expected), "[convert]\nfolder=/home/me/PSP Videos\ninput=1\n");
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(c.Expected).absolutePath()).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_FALSE(QFileInfo::exists(AppFolder));
        EXPECT_EQ(SettingsText(), "<none>");

        CreateForm();
        EXPECT_EQ(Form->FolderEdit->text(), "/home/me/PSP Videos");
        EXPECT_TRUE(Form->PageRadioButton->isChecked());
        Form->OpenRadioButton->setChecked(true);
        DestroyForm();
        EXPECT_EQ(FileText(c.Expected), "[convert]\nfolder=/home/me/PSP Videos\ninput=0\n");
        CreateForm();
        EXPECT_TRUE(Form->OpenRadioButton->isChecked());
    }
}

// A writable program folder keeps its own file even when the user has a configuration folder.
TEST_F(FormLifecycleTest, WritableProgramFolderKeepsItsOwnFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const ScopedVariable homeVariable("HOME", home.path());
    const ScopedVariable configVariable("XDG_CONFIG_HOME", home.path() + "/config");
    DestroyForm();
    Tools.WriteSettings("[convert]\nfolder=/from/the/program/folder\n");
    CreateForm();
    EXPECT_EQ(Form->FolderEdit->text(), "/from/the/program/folder");
    DestroyForm();
    EXPECT_EQ(SettingsText(), "[convert]\nfolder=/from/the/program/folder\ninput=0\n");
    EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(FormLifecycleTest, ClipboardPickupAtStart)
{
    struct Case {
        const char* Case;
        QString Clipboard;
        bool Taken;
    };
    const QString prefix = "https://www.youtube.com/watch?v=";
    const std::vector<Case> cases = {
        {"prefix and id", prefix + "abcdefghijk", true},
        {"capitals in the prefix", "HTTPS://WWW.YouTube.com/watch?v=AbC", true},
        {"further lines kept", prefix + "abc\nsecond line", true},
        {"leading space", " " + prefix + "abc", false},
        {"prefix short of its last character", prefix.chopped(1), false},
        {"no text", "", false},
        {"another address", "https://example.org/watch?v=abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Case);
        DestroyForm();
        Tools.WriteSettings("[convert]\ninput=0\n");
        Desk.Clipboard = c.Clipboard;
        CreateForm();
        EXPECT_EQ(Form->PageEdit->text(), c.Taken ? c.Clipboard : QString());
        EXPECT_EQ(Form->PageRadioButton->isChecked(), c.Taken);
    }
}

TEST_F(FormLifecycleTest, SwitchingControlsOffAndOn)
{
    TCliporaForm& f = *Form;
    const QList<QWidget*> switched = {f.ConvertButton, f.InputGroupBox, f.OutputGroupBox, f.OpenRadioButton,
                                      f.OpenEdit,      f.OpenButton,    f.PageRadioButton, f.PageEdit,
                                      f.FolderEdit,    f.FolderButton,  f.AudioCheckBox,   f.OptionsButton,
                                      f.PageLabel};
    const QList<QWidget*> untouched = {f.Panel, f.Image, f.LogGroupBox, f.LogMemo, f.CloseButton, f.WWWLabel};
    const QColor windowColour = f.palette().color(QPalette::Base);
    const QColor faceColour = f.InputGroupBox->palette().color(QPalette::Window);
    ASSERT_NE(windowColour, faceColour);

    A::SetControlsEnabled(f, false);
    for (QWidget* w : switched)
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    for (QWidget* w : untouched)
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    for (QLineEdit* edit : {f.OpenEdit, f.PageEdit, f.FolderEdit})
        EXPECT_EQ(edit->palette().color(QPalette::Base), faceColour);

    A::SetControlsEnabled(f, true);
    for (QWidget* w : switched)
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    for (QLineEdit* edit : {f.OpenEdit, f.PageEdit, f.FolderEdit})
        EXPECT_EQ(edit->palette().color(QPalette::Base), windowColour);
}

// Closing while a job runs asks first; No (the default) leaves the job running, Yes stops it the
// way the Stop button does, writes the settings and closes.
TEST_F(FormLifecycleTest, ClosingWhileAJobRunsAsksAndStopsTheJobOnlyOnYes)
{
    Tools.SetPlan("ffmpeg", "output 100\nsleep 60000\n");
    const QString input = test::WriteTestFile(Output.path() + "/clip.avi");
    Form->show();
    Form->OpenEdit->setText(input);
    Form->FolderEdit->setText(Output.path());
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForConverterStart());
    const pid_t converter = A::ConverterPid(*Form);
    EXPECT_EQ(Form->ConvertButton->text(), "&Stop");
    EXPECT_TRUE(Form->ConvertButton->isEnabled());

    Desk.QuestionAnswer = false;
    Form->CloseButton->click();
    EXPECT_EQ(Desk.Questions, QStringList{"A conversion is running. Stop it and close Clipora?"});
    EXPECT_EQ(Desk.QuestionDefaults, QList<bool>{false});
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->JobRunning());
    EXPECT_EQ(::kill(converter, 0), 0) << "No must leave the converter running";

    QFile::remove(Tools.Path() + "Clipora.ini");
    Desk.QuestionAnswer = true;
    Form->CloseButton->click();
    EXPECT_EQ(Desk.Questions.size(), 2);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(Form->JobRunning());
    EXPECT_EQ(Form->Log.Lines().mid(Form->Log.Count() - 2), (QStringList{"Stopped.", ""}));
    // Killed at once, and reaped beside the event loop.
    EXPECT_TRUE(test::RunUntil([&] { return ::kill(converter, 0) != 0; }, 10000)) << "the converter outlived the stop";
    EXPECT_FALSE(QFile::exists(Output.path() + "/clip.mp4"));
    EXPECT_TRUE(QFile::exists(input));
    EXPECT_TRUE(QFile::exists(Tools.Path() + "Clipora.ini")) << "Yes writes the settings";
}

// Mouse events as the label receives them: while a button is held the label has the mouse, so a
// release away from the link still reaches it, with a position outside its rectangle.
struct MouseStep {
    QEvent::Type Type;
    Qt::MouseButton Button;
    bool OverLink;
};

void Deliver(QLabel* label, const MouseStep& step, Qt::MouseButtons& held)
{
    if (step.Type == QEvent::MouseButtonRelease)
        held &= ~step.Button;
    else
        held |= step.Button;
    const QPointF at = step.OverLink ? QPointF(5, 5) : QPointF(label->width() + 40, 5);
    QMouseEvent event(step.Type, at, label->mapToGlobal(at), step.Button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &event);
}

TEST_F(FormLifecycleTest, LinkOpensTheProductSiteOnALeftClickReleasedOverIt)
{
    constexpr auto Press = QEvent::MouseButtonPress;
    constexpr auto Release = QEvent::MouseButtonRelease;
    constexpr auto Double = QEvent::MouseButtonDblClick;
    struct Gesture {
        const char* Name;
        std::vector<MouseStep> Steps;
        int Opened;
    };
    const std::vector<Gesture> gestures = {
        {"left click", {{Press, Qt::LeftButton, true}, {Release, Qt::LeftButton, true}}, 1},
        {"right click", {{Press, Qt::RightButton, true}, {Release, Qt::RightButton, true}}, 0},
        {"middle click", {{Press, Qt::MiddleButton, true}, {Release, Qt::MiddleButton, true}}, 0},
        {"left press carried off the link", {{Press, Qt::LeftButton, true}, {Release, Qt::LeftButton, false}}, 0},
        {"left release without a press on the link", {{Release, Qt::LeftButton, true}}, 0},
        {"carried off, then a release over it", {{Press, Qt::LeftButton, true}, {Release, Qt::LeftButton, false},
                                                 {Release, Qt::LeftButton, true}}, 0},
        {"right click during a left click",
         {{Press, Qt::LeftButton, true}, {Press, Qt::RightButton, true}, {Release, Qt::RightButton, true},
          {Release, Qt::LeftButton, true}}, 1},
        {"double click", {{Press, Qt::LeftButton, true}, {Release, Qt::LeftButton, true},
                          {Double, Qt::LeftButton, true}, {Release, Qt::LeftButton, true}}, 1},
    };
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.Name);
        Desk.OpenedUrls.clear();
        Qt::MouseButtons held = Qt::NoButton;
        for (const MouseStep& step : gesture.Steps)
            Deliver(Form->WWWLabel, step, held);
        EXPECT_EQ(Desk.OpenedUrls.size(), gesture.Opened);
        if (gesture.Opened > 0) {
            EXPECT_EQ(Desk.OpenedUrls.first(), ProductSiteAddress);
        }
    }
    EXPECT_EQ(Form->WWWLabel->text(), ProductSiteAddress);
}

TEST_F(FormLifecycleTest, DestructionStopsAConverterStillRunningAndLeavesAnEndedOneAlone)
{
    Tools.SetPlan("ffmpeg", "sleep 60000\n");
    const QTemporaryDir inputs;
    ClickConvert(test::WriteTestFile(inputs.path() + "/clip.avi"));
    ASSERT_TRUE(WaitForConverterStart());
    const pid_t pid = A::ConverterPid(*Form);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, 0), 0);
    DestroyForm();
    // Killed, and reaped beside the event loop: the pid soon no longer names a process of ours.
    EXPECT_TRUE(test::RunUntil([&] { return ::kill(pid, 0) != 0; }, 10000));
    EXPECT_TRUE(SettingsText().startsWith("[convert]"));
}

}  // namespace
}  // namespace clipora
