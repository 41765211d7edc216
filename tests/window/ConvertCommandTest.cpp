// The Convert command in the real window: refusals in their order, the tool check, and the start
// of each kind of local job with the fake converter.
#include "support/FormFixture.h"

#include "media/FileNames.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

namespace clipora {
namespace {

using test::FormFixture;
using A = FormTestAccess;

// Drives the window through its edits, radio buttons and Convert button, then compares the message
// boxes, the log and the form's inner state with what each case expects. SetUp leaves one existing
// input file and one old log line, so a refusal can be told from a start: a refused click keeps
// the old line, a started job replaces it with its own start line. Plans given to the tools before
// the click decide what the fake converter does. Rows of a table share one window, so a row that
// starts a job must end it before the next.
class ConvertCommandTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        Input = test::WriteTestFile(OutFolder() + "clip.avi");
        Form->Log.Append("line of the last job");
    }

    QString Input;
};

// One row fills all three edits, also the one its radio button leaves unused, and names the single
// box expected. "<input>" stands for the file made in SetUp, in the edit texts as well as in the
// message.
struct Refusal {
    const char* Case;
    bool PageInput;
    QString OpenText;
    QString PageText;
    QString FolderText;   // "<out>" stands for the test's output folder
    QString Message;
};

// The edit of the other input kind must have no say: the first row has a good page address and is
// still refused for its blank local file, and the later local rows have an empty page edit that no
// box complains of.
TEST_F(ConvertCommandTest, RefusesInputsInOrderAndLeavesTheJobAlone)
{
    const QString page = "https://www.youtube.com/watch?v=abcdefghijk";
    const QString missing = OutFolder() + "missing.avi";
    const std::vector<Refusal> refusals = {
        {"no local file", false, "  ", page, "<out>", "Please input the Local Video File."},
        {"local file missing", false, missing, "", "<out>", "Local Video File \"" + missing + "\" not exists."},
        {"a folder is no file", false, Output.path(), "", "<out>",
         "Local Video File \"" + Output.path() + "\" not exists."},
        {"no page", true, "", " ", "<out>", "Please input the Youtube Web Page."},
        {"only the watch prefix", true, "", "https://www.youtube.com/watch?v=", "<out>",
         "Please input the Youtube Web Page."},
        {"another site", true, "", "https://vimeo.com/watch?v=abcdefghijk", "<out>",
         "Please input the Youtube Web Page."},
        {"no folder", false, "<input>", "", "", "Please input the output folder."},
        {"folder missing", false, "<input>", "", "/nonexistent/folder",
         "Output folder \"/nonexistent/folder\" not exists."},
        {"a file is no folder", false, "<input>", "", "<input>", "Output folder \"<input>\" not exists."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.Case);
        // Takes its text by value because QString::replace changes the string in place and the
        // rows are const. In the last row "<input>" becomes the path of clip.avi both in the
        // folder edit and in the expected message.
        const auto fill = [&](QString text) {
            return text.replace("<out>", Output.path()).replace("<input>", Input);
        };
        (r.PageInput ? Form->PageRadioButton : Form->OpenRadioButton)->setChecked(true);
        Form->OpenEdit->setText(fill(r.OpenText));
        Form->PageEdit->setText(fill(r.PageText));
        Form->FolderEdit->setText(fill(r.FolderText));
        // Emptied before the click, so the comparison with a one-element list also proves that
        // this row opened no second box.
        Desk.Messages.clear();
        Form->ConvertButton->click();
        ASSERT_TRUE(WaitForClickAnswer());
        ASSERT_EQ(Desk.Messages, QStringList{fill(r.Message)});
        EXPECT_TRUE(Form->FolderEdit->isEnabled());
        // The old line is still there and nothing was added: a refusal neither clears the log nor
        // writes to it.
        EXPECT_EQ(Form->Log.Lines(), QStringList{"line of the last job"});
        EXPECT_FALSE(A::ConverterStarted(*Form));
    }
}

// The click fails at the local file, yet the page and folder edits come back trimmed too, so all
// trimming is done before the first check.
TEST_F(ConvertCommandTest, TrimsEveryEditBeforeAnyCheckAndWritesItBack)
{
    Form->OpenEdit->setText(" \t ");
    Form->PageEdit->setText("\n https://www.youtube.com/watch?v=x  ");
    // The control character has to go along with the blanks. QString::trimmed() alone would stop
    // at it, since it is not white space to Qt.
    Form->FolderEdit->setText(QString("\x01 ") + Output.path() + "  ");
    Form->ConvertButton->click();
    EXPECT_EQ(Desk.Messages, QStringList{"Please input the Local Video File."});
    EXPECT_EQ(Form->OpenEdit->text(), "");
    EXPECT_EQ(Form->PageEdit->text(), "https://www.youtube.com/watch?v=x");
    EXPECT_EQ(Form->FolderEdit->text(), Output.path());
}

TEST_F(ConvertCommandTest, SitePrefixIsComparedWithoutLetterCase)
{
    // A site where nothing listens: the page cannot be read, but the address was accepted.
    Tools.WriteSettings("[convert]\nsite=http://127.0.0.1:1\n");
    // The window is made anew after the settings are written, so that it starts out with this
    // site.
    DestroyForm();
    CreateForm();
    Form->PageRadioButton->setChecked(true);
    Form->PageEdit->setText("HTTP://127.0.0.1:1/watch?v=abcdefghijk");
    Form->FolderEdit->setText(Output.path());
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd());
    // The address differs from the configured site only in "HTTP" against "http". No box means it
    // passed the check, and the log line expected next comes from the later step that tries to
    // read the page.
    EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join("|").toStdString();
    EXPECT_TRUE(Form->Log.Lines().contains("Can't read Youtube web page."));
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
}

TEST_F(ConvertCommandTest, WithNeitherRadioButtonSelectedNothingHappens)
{
    // Qt ignores setChecked(false) on the checked button of an auto-exclusive group, so without
    // this line the button would stay selected and the test would run an ordinary local job.
    Form->OpenRadioButton->setAutoExclusive(false);
    Form->OpenRadioButton->setChecked(false);
    Form->OpenEdit->setText("  untrimmed  ");
    Form->ConvertButton->click();
    EXPECT_TRUE(Desk.Messages.isEmpty());
    // The blanks are still there, so the command returned before it even trimmed the edits.
    EXPECT_EQ(Form->OpenEdit->text(), "  untrimmed  ");
}

// A missing file and a failed build check show the same box. Only the log tells them apart: here
// it stays as it was, in the next test it gains a line.
TEST_F(ConvertCommandTest, MissingToolFileRefusesWithoutLogLine)
{
    QFile::remove(Tools.Path() + "libswscale.so");
    Form->OpenEdit->setText(Input);
    Form->FolderEdit->setText(Output.path());
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForClickAnswer());
    EXPECT_EQ(Desk.Messages, QStringList{"Some installed files missed, this software need reinstall."});
    EXPECT_EQ(Form->Log.Lines(), QStringList{"line of the last job"});
}

TEST_F(ConvertCommandTest, FailedBuildCheckAlsoLeavesALogLine)
{
    // Another build of ffmpeg: the same name, other bytes.
    QFile::remove(Tools.Path() + "ffmpeg");
    // The file exists under the right name, so only a check of its content can turn it down.
    test::WriteTestFile(Tools.Path() + "ffmpeg", QByteArray(4096, 'z'));
    Form->OpenEdit->setText(Input);
    Form->FolderEdit->setText(Output.path());
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForClickAnswer());
    EXPECT_EQ(Desk.Messages, QStringList{"Some installed files missed, this software need reinstall."});
    EXPECT_EQ(Form->Log.Lines(), (QStringList{"line of the last job", "Can't load video codec"}));
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
}

// The expected state while the first converter runs. StartLine, Tool, AudioStage and OutputName
// all describe that first stage, not the finished job: "movie.FLV" to MP3 starts with the video
// line, MEncoder and an AVI.
struct LocalJob {
    const char* Case;
    QString FileName;
    bool Mp3;
    QString StartLine;
    QString Tool;
    bool TwoStage;
    bool SecondStageDone;
    bool AudioStage;
    QString OutputName;   // "<tmp>" for the temporary folder
};

// Each job is held at its first converter, inspected, then released. The rows also fix the naming
// rules: "My Clip_1 (HD)" loses its underscore and brackets in the output folder but keeps them in
// the temporary one, and the extensions ".FLV" and ".Swf" count as flash whatever their case.
TEST_F(ConvertCommandTest, LocalJobStartsTheRightConverterHidden)
{
    const std::vector<LocalJob> jobs = {
        {"avi to psp", "My Clip_1 (HD).avi", false, "Start convert video ...", "ffmpeg", false, false, false,
         "<out>My Clip1 HD.mp4"},
        {"avi to mp3", "song.avi", true, "Start convert audio ...", "ffmpeg", false, false, true, "<out>song.mp3"},
        {"no extension", "noext", false, "Start convert video ...", "ffmpeg", false, false, false, "<out>noext.mp4"},
        {"flash", "My Clip_1 (HD).flv", false, "Start convert video ...", "mencoder", true, false, false,
         "<tmp>My Clip_1 (HD).avi"},
        {"flash upper case, mp3", "movie.FLV", true, "Start convert video ...", "mencoder", true, true, false,
         "<tmp>movie.avi"},
        {"swf mixed case", "intro.Swf", false, "Start convert video ...", "mencoder", true, false, false,
         "<tmp>intro.avi"},
    };
    QTemporaryDir temp;
    const test::ScopedTemporaryFolder tmpDir(temp.path());
    for (const LocalJob& job : jobs) {
        SCOPED_TRACE(job.Case);
        const QString argsFile = temp.path() + "/args";
        // Removed so that the wait for this file further down cannot be satisfied by the arguments
        // of the row before.
        QFile::remove(argsFile);
        // The converter records its arguments, then waits until the "go" file appears, which keeps
        // the job running while its state is examined.
        Tools.SetPlan(job.Tool, "args " + argsFile + "\nwait-file " + temp.path() + "/go\n");
        const QString input = test::WriteTestFile(OutFolder() + job.FileName);
        Form->OpenEdit->setText(input);
        Form->FolderEdit->setText(OutFolder());
        Form->AudioCheckBox->setChecked(job.Mp3);
        Form->ConvertButton->click();
        ASSERT_TRUE(WaitForConverterStart());

        EXPECT_TRUE(Desk.Messages.isEmpty());
        // The whole log is compared: a start clears the lines of the job before.
        EXPECT_EQ(Form->Log.Lines(), QStringList{job.StartLine});
        EXPECT_FALSE(Form->FolderEdit->isEnabled());
        EXPECT_TRUE(A::ConverterStarted(*Form));
        EXPECT_EQ(A::TwoStage(*Form), job.TwoStage);
        EXPECT_EQ(A::SecondStageDone(*Form), job.SecondStageDone);
        EXPECT_EQ(A::AudioStage(*Form), job.AudioStage);
        const QString output = A::OutputFile(*Form);
        if (QString(job.OutputName).startsWith("<tmp>")) {
            // An intermediate file lies in a folder of the job's own, which nobody else may read.
            const QFileInfo file(output);
            // "<tmp>" is five characters long, so mid(5) turns "<tmp>movie.avi" into "movie.avi".
            EXPECT_EQ(file.fileName(), QString(job.OutputName).mid(5));
            // The folder above the file's own folder must be the temporary one, so the job's
            // folder lies directly in it and not deeper.
            EXPECT_EQ(QFileInfo(file.absolutePath()).absolutePath(), temp.path());
            EXPECT_TRUE(file.absolutePath().startsWith(temp.path() + "/clipora-")) << output.toStdString();
            const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
            EXPECT_FALSE(QFileInfo(file.absolutePath()).permissions() & others);
        } else {
            EXPECT_EQ(output, QString(job.OutputName).replace("<out>", OutFolder()));
        }
        EXPECT_EQ(A::SourceFile(*Form), QString());
        // A started process has not necessarily written its arguments yet, so the file is waited
        // for.
        ASSERT_TRUE(test::RunUntil([&] { return QFile::exists(argsFile); }, 10000));
        QFile args(argsFile);
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        const QList<QByteArray> argv = args.readAll().split('\0');
        EXPECT_EQ(QString::fromUtf8(argv.at(0)), Tools.Path() + job.Tool);
        EXPECT_TRUE(argv.contains(input.toUtf8()));
        EXPECT_TRUE(argv.contains(A::OutputFile(*Form).toUtf8()));

        // Stays until the whole job is over, because the FFmpeg plan of an earlier row waits for
        // the same file. It must be gone before the next row, or that converter would not be held.
        test::WriteTestFile(temp.path() + "/go");
        ASSERT_TRUE(WaitForJobEnd());
        QFile::remove(temp.path() + "/go");
        // Boxes shown while the job ended are dropped, since the next row expects none at its
        // start.
        Desk.Messages.clear();
    }
}

TEST_F(ConvertCommandTest, FlashJobWithoutATemporaryFolderTellsTheUserAndGivesTheControlsBack)
{
    // The intermediate AVI goes into a folder of the job's own, which cannot be made here.
    QTemporaryDir temp;
    const QString missing = temp.path() + "/missing";
    const test::ScopedTemporaryFolder tmpDir(missing);
    Form->OpenEdit->setText(test::WriteTestFile(OutFolder() + "clip.flv"));
    Form->FolderEdit->setText(Output.path());
    // Listed after the input was written, so any difference later is something the failed job left
    // behind.
    const QStringList before = test::EntriesBelow(Output.path());
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd());

    ASSERT_EQ(Desk.Messages.size(), 1);
    EXPECT_EQ(Desk.Messages.first(), "Can't create temp folder in \"" + missing + "/\".");
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
    EXPECT_TRUE(Form->OpenEdit->isEnabled());
    EXPECT_FALSE(Form->JobRunning());
    EXPECT_EQ(test::EntriesBelow(Output.path()), before);
}


// Names typed relative to the current folder reach the tools as absolute paths: one that begins
// with "-" cannot be read as an option, nor one like "concat:" as an FFmpeg protocol.
struct RelativeName {
    const char* Case;
    QString Typed;
    QString Tool;          // the tool of the job's first stage
    bool Direct;           // that tool writes into the output folder
};

TEST_F(ConvertCommandTest, RelativeInputAndFolderReachTheToolsAsAbsolutePaths)
{
    const std::vector<RelativeName> names = {
        {"input like an option", "-y.avi", "ffmpeg", true},
        {"input like a protocol", "concat:clip.avi", "ffmpeg", true},
        {"flash input like an option", "-i.flv", "mencoder", false},
    };
    QTemporaryDir current;
    QTemporaryDir temp;
    const test::ScopedTemporaryFolder tmpDir(temp.path());
    // Restores the current folder even when an ASSERT leaves the test early; it belongs to the
    // whole process, so later tests would inherit it.
    struct CurrentFolderScope {
        explicit CurrentFolderScope(const QString& folder) : Old(QDir::currentPath()) { QDir::setCurrent(folder); }
        ~CurrentFolderScope() { QDir::setCurrent(Old); }
        QString Old;
    };
    // Declared after the temporary folder and so destroyed before it: the process steps out of the
    // folder before it is deleted.
    const CurrentFolderScope inCurrent(current.path());
    ASSERT_EQ(QDir::currentPath(), QFileInfo(current.path()).canonicalFilePath());
    const QString here = QDir::currentPath() + "/";
    ASSERT_TRUE(QDir(here).mkdir("-out"));
    for (const RelativeName& name : names) {
        SCOPED_TRACE(name.Case);
        // One file per tool, because a flash job goes on to a second tool, whose arguments would
        // otherwise overwrite those of the first.
        const QString argsFile = temp.path() + "/" + name.Tool + ".args";
        QFile::remove(argsFile);
        Tools.SetPlan("ffmpeg", "args " + temp.path() + "/ffmpeg.args\noutput 100\n");
        Tools.SetPlan("mencoder", "args " + temp.path() + "/mencoder.args\noutput 100\n");
        test::WriteTestFile(here + name.Typed);
        Form->OpenRadioButton->setChecked(true);
        Form->OpenEdit->setText(name.Typed);
        Form->FolderEdit->setText("-out");
        Form->AudioCheckBox->setChecked(false);
        Form->ConvertButton->click();
        ASSERT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
        ASSERT_TRUE(WaitForJobEnd());
        EXPECT_TRUE(Form->Log.Last().startsWith("Output video file: " + here + "-out/"))
            << Form->Log.Lines().join(" | ").toStdString();

        ASSERT_TRUE(QFile::exists(argsFile));
        QList<QByteArray> argv = test::ReadAll(argsFile).split('\0');
        // A zero byte ends each argument, so splitting "a\0b\0" gives "a", "b" and an empty piece,
        // which is dropped here.
        argv.removeLast();
        ASSERT_GE(argv.size(), 3);
        // The tool's own path goes too, leaving only arguments for the checks below.
        argv.removeFirst();
        EXPECT_TRUE(argv.contains((here + name.Typed).toUtf8())) << argv.join(' ').toStdString();
        for (const QByteArray& argument : argv) {
            EXPECT_NE(argument, name.Typed.toUtf8());
            EXPECT_FALSE(argument.startsWith("concat:")) << argument.toStdString();
            EXPECT_FALSE(argument.startsWith("-out")) << argument.toStdString();
        }
        // The file the tool writes: the last argument of FFmpeg, the one after "-o" of MEncoder.
        const qsizetype option = argv.indexOf("-o");
        // Without "-o" indexOf gives -1 and the last argument is taken. If nothing follows "-o",
        // value() gives an empty array, which fails the next check instead of reading past the
        // end.
        const QString output = QFile::decodeName(option >= 0 ? argv.value(option + 1) : argv.last());
        EXPECT_TRUE(output.startsWith("/")) << output.toStdString();
        // MEncoder's file is an intermediate one outside the output folder, so for it only the
        // absolute path is checked.
        if (name.Direct) {
            EXPECT_TRUE(output.startsWith(here + "-out/")) << output.toStdString();
        }
        Desk.Messages.clear();
    }
}

}  // namespace
}  // namespace clipora
