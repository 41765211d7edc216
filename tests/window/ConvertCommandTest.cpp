// The Convert command in the real window: refusals in their order, the tool check, and the start
// of each kind of local job with the fake converter.
#include "support/FormFixture.h"

#include "media/FileNames.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdint>

namespace clipora {
namespace {

using test::FormFixture;
using A = FormTestAccess;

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

struct Refusal {
    const char* Case;
    bool PageInput;
    QString OpenText;
    QString PageText;
    QString FolderText;   // "<out>" stands for the test's output folder
    QString Message;
};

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
        const auto fill = [&](QString text) {
            return text.replace("<out>", Output.path()).replace("<input>", Input);
        };
        (r.PageInput ? Form->PageRadioButton : Form->OpenRadioButton)->setChecked(true);
        Form->OpenEdit->setText(fill(r.OpenText));
        Form->PageEdit->setText(fill(r.PageText));
        Form->FolderEdit->setText(fill(r.FolderText));
        Desk.Messages.clear();
        Form->ConvertButton->click();
        ASSERT_EQ(Desk.Messages, QStringList{fill(r.Message)});
        EXPECT_TRUE(Form->FolderEdit->isEnabled());
        EXPECT_EQ(Form->Log.Lines(), QStringList{"line of the last job"});
        EXPECT_FALSE(A::ConverterStarted(*Form));
    }
}

TEST_F(ConvertCommandTest, TrimsEveryEditBeforeAnyCheckAndWritesItBack)
{
    Form->OpenEdit->setText(" \t ");
    Form->PageEdit->setText("\n https://www.youtube.com/watch?v=x  ");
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
    DestroyForm();
    CreateForm();
    Form->PageRadioButton->setChecked(true);
    Form->PageEdit->setText("HTTP://127.0.0.1:1/watch?v=abcdefghijk");
    Form->FolderEdit->setText(Output.path());
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join("|").toStdString();
    EXPECT_TRUE(Form->Log.Lines().contains("Can't read Youtube web page."));
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
}

TEST_F(ConvertCommandTest, WithNeitherRadioButtonSelectedNothingHappens)
{
    Form->OpenRadioButton->setAutoExclusive(false);
    Form->OpenRadioButton->setChecked(false);
    Form->OpenEdit->setText("  untrimmed  ");
    Form->ConvertButton->click();
    EXPECT_TRUE(Desk.Messages.isEmpty());
    EXPECT_EQ(Form->OpenEdit->text(), "  untrimmed  ");
}

TEST_F(ConvertCommandTest, MissingToolFileRefusesWithoutLogLine)
{
    QFile::remove(Tools.Path() + "libswscale.so");
    Form->OpenEdit->setText(Input);
    Form->FolderEdit->setText(Output.path());
    Form->ConvertButton->click();
    EXPECT_EQ(Desk.Messages, QStringList{"Some installed files missed, this software need reinstall."});
    EXPECT_EQ(Form->Log.Lines(), QStringList{"line of the last job"});
}

TEST_F(ConvertCommandTest, FailedBuildCheckAlsoLeavesALogLine)
{
    // Another build of ffmpeg: the same name, other bytes.
    QFile::remove(Tools.Path() + "ffmpeg");
    test::WriteTestFile(Tools.Path() + "ffmpeg", QByteArray(4096, 'z'));
    Form->OpenEdit->setText(Input);
    Form->FolderEdit->setText(Output.path());
    Form->ConvertButton->click();
    EXPECT_EQ(Desk.Messages, QStringList{"Some installed files missed, this software need reinstall."});
    EXPECT_EQ(Form->Log.Lines(), (QStringList{"line of the last job", "Can't load video codec"}));
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
}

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
        QFile::remove(argsFile);
        Tools.SetPlan(job.Tool, "args " + argsFile + "\nwait-file " + temp.path() + "/go\n");
        const QString input = test::WriteTestFile(OutFolder() + job.FileName);
        Form->OpenEdit->setText(input);
        Form->FolderEdit->setText(OutFolder());
        Form->AudioCheckBox->setChecked(job.Mp3);
        Form->ConvertButton->click();
        ASSERT_TRUE(WaitForConverterStart());

        EXPECT_TRUE(Desk.Messages.isEmpty());
        EXPECT_EQ(Form->Log.Lines(), QStringList{job.StartLine});
        EXPECT_FALSE(Form->FolderEdit->isEnabled());
        EXPECT_TRUE(A::ConverterStarted(*Form));
        EXPECT_EQ(A::TwoStage(*Form), job.TwoStage);
        EXPECT_EQ(A::SecondStageDone(*Form), job.SecondStageDone);
        EXPECT_EQ(A::AudioStage(*Form), job.AudioStage);
        EXPECT_EQ(A::OutputFile(*Form),
                  QString(job.OutputName).replace("<out>", OutFolder()).replace("<tmp>", temp.path() + "/"));
        EXPECT_EQ(A::SourceFile(*Form), QString());
        ASSERT_TRUE(test::RunUntil([&] { return QFile::exists(argsFile); }, 10000));
        QFile args(argsFile);
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        const QList<QByteArray> argv = args.readAll().split('\0');
        EXPECT_EQ(QString::fromUtf8(argv.at(0)), Tools.Path() + job.Tool);
        EXPECT_TRUE(argv.contains(input.toUtf8()));
        EXPECT_TRUE(argv.contains(A::OutputFile(*Form).toUtf8()));

        test::WriteTestFile(temp.path() + "/go");
        ASSERT_TRUE(WaitForJobEnd());
        QFile::remove(temp.path() + "/go");
        Desk.Messages.clear();
    }
}

TEST_F(ConvertCommandTest, FlashJobWithoutAFreeTemporaryNameTellsTheUserAndGivesTheControlsBack)
{
    QTemporaryDir temp;
    const test::ScopedTemporaryFolder tmpDir(temp.path());
    // The numbering starts where the test says, just before the counter wraps around.
    constexpr std::uint32_t start = 0xFFFFF000u;
    TempNameCounterStart = [] { return start; };
    DestroyForm();
    CreateForm();
    const auto numbered = [&](std::uint32_t counter) {
        return temp.path() + "/clip" + QStringLiteral("%1").arg(counter, 8, 16, QChar('0')).toUpper() + ".avi";
    };
    // The name itself and every one of the 10001 numbered variants the job tries are taken.
    test::WriteTestFile(temp.path() + "/clip.avi");
    for (std::uint32_t tried = 0; tried <= 10000; ++tried)
        test::WriteTestFile(numbered(start + tried), {});
    Form->OpenEdit->setText(test::WriteTestFile(OutFolder() + "clip.flv"));
    Form->FolderEdit->setText(Output.path());
    Form->ConvertButton->click();

    ASSERT_EQ(Desk.Messages.size(), 1);
    EXPECT_EQ(Desk.Messages.first(), "Can't create temp file \"" + temp.path() + "/clip{UniqueID}.avi\".");
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
    EXPECT_TRUE(Form->OpenEdit->isEnabled());

    // With the last variant free, that is the one the job takes.
    ASSERT_TRUE(QFile::remove(numbered(start + 10000)));
    Desk.Messages.clear();
    Tools.SetPlan("mencoder", "output 100\n");
    Tools.SetPlan("ffmpeg", "output 100\n");
    Form->ConvertButton->click();
    EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
    EXPECT_EQ(A::OutputFile(*Form), numbered(start + 10000));
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(Form->Log.Last(), "Output video file: " + OutFolder() + "clip.mp4");
}

}  // namespace
}  // namespace clipora
