// Stop and rows of files in the real window with the real ffmpeg and mencoder: Stop at each stage a
// job reaches (MEncoder, FFmpeg's PSP stage, a prober that hangs, the page's stream download, a
// yt-dlp whose own child hangs) ends within a second with no process and no file of the job left
// and the user's files untouched; a row of three files with an unreadable one converts the other
// two with its headers and summary, told to the desktop; Stop in the middle of a row ends it there.
#include "app/FileList.h"
#include "support/LocalSiteFixture.h"
#include "support/MediaChecks.h"
#include "support/ProcessChecks.h"
#include "support/ToolRun.h"
#include "support/WatchPages.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clipora {
namespace {

using test::ReceivedRequest;
using test::Response;
using test::ServerConnection;
using A = FormTestAccess;

class StopAndRowTest : public test::LocalSiteFixture {
protected:
    StopAndRowTest() : LocalSiteFixture(test::ToolFolder::Tools::Real)
    {
        // The old page and its stream, which sends a part and then stalls; a page of today.
        SiteAnswer = [this](const ReceivedRequest& request, ServerConnection& c) {
            if (request.Target == "/watch?v=" + test::SiteVideoId) {
                c.Send(Response(200, "OK", {"Content-Type: text/html; charset=utf-8"},
                                test::WatchPage(test::SiteVideoId, test::SiteToken, 0, "Some clip")));
            } else if (request.Target == test::StreamTarget(test::SiteVideoId, test::SiteToken)) {
                c.Send("HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: 10000000\r\n\r\n" +
                       StreamHead + std::string(200000, 'v'));
                c.WaitForStop(std::chrono::minutes(2));
            } else if (request.Target == "/today") {
                c.Send(Response(200, "OK", {"Content-Type: text/html"},
                                "<html><head><title>Today</title></head><body><video src=\"/v.mp4\"></video>"));
            } else {
                c.Send(Response(404, "Not Found", {}, ""));
            }
        };
    }

    // The clips, made once: two seconds for the rows, a minute and two of Flash for stages that
    // must still run when Stop comes.
    static void SetUpTestSuite()
    {
        Clips = std::make_unique<QTemporaryDir>();
        const QString ffmpeg = QStringLiteral(CLIPORA_BIN_DIR) + "ffmpeg";
        const auto make = [&](int seconds, const QStringList& codecs, const QString& name) {
            test::RunTool(ffmpeg, QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                                              "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t",
                                              QString::number(seconds)} +
                                      codecs + QStringList{"-shortest", Clips->filePath(name)});
        };
        make(2, {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, "short.avi");
        make(60, {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, "long.avi");
        make(120, {"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"}, "long.flv");
    }
    static void TearDownTestSuite() { Clips.reset(); }

    void SetUp() override
    {
        LocalSiteFixture::SetUp();
        Form->OpenRadioButton->setChecked(true);
        Form->FolderEdit->setText(Output.path());
        // A file of the user's in the output folder, which no job may touch.
        test::WriteTestFile(OutFolder() + "mine.mp4", "the user's own file");
    }

    // A copy of a clip in the user's own folder under `name`.
    QString UserFile(const QString& clip, const QString& name)
    {
        const QString path = Inputs.filePath(name);
        if (!QFile::copy(Clips->filePath(clip), path))
            ADD_FAILURE() << "no clip " << clip.toStdString();
        return path;
    }

    void ConvertLocal(const QStringList& inputs, bool mp3)
    {
        Form->OpenRadioButton->setChecked(true);
        Form->OpenEdit->setText(FormatFileList(inputs));
        Form->AudioCheckBox->setChecked(mp3);
        Form->ConvertButton->click();
        EXPECT_TRUE(Form->JobRunning());
    }

    void ConvertPage(const QString& page)
    {
        Form->PageRadioButton->setChecked(true);
        Form->PageEdit->setText(page);
        Form->ConvertButton->click();
        EXPECT_TRUE(Form->JobRunning());
    }

    // Every process and group of `pids` is gone, and this process has no child left.
    bool ProcessesGone(const std::vector<pid_t>& pids) const
    {
        for (const pid_t pid : pids) {
            if (!test::ProcessGone(pid) || !test::GroupGone(pid))
                return false;
        }
        return JobChildren().isEmpty();
    }

    // The output folder holds the user's file and `outputs`, nothing else.
    bool OutputIs(QStringList outputs) const
    {
        outputs << "mine.mp4";
        outputs.sort();
        return test::EntriesBelow(Output.path()) == outputs;
    }

    // Clicks Stop while the job runs with `pids` (each leading a process group of its own) and
    // checks that within a second of the click the job, its processes and its files are gone,
    // the user's files untouched and the window ready for the next job. `outputs` are the files
    // the job may leave: those of a row's earlier jobs.
    void StopAndExpectNothingLeft(const std::vector<pid_t>& pids, const QStringList& outputs = {})
    {
        ASSERT_TRUE(Form->JobRunning());
        EXPECT_EQ(Form->ConvertButton->text(), "&Stop");
        EXPECT_TRUE(Form->ConvertButton->isEnabled());
        for (const pid_t pid : pids)
            ASSERT_GT(pid, 0);
        const auto inputsBefore = test::FolderChecksums(Inputs.path());
        QElapsedTimer sinceClick;
        sinceClick.start();
        Form->ConvertButton->click();
        const bool gone = test::RunUntil(
            [&] {
                return !Form->JobRunning() && ProcessesGone(pids) && OutputIs(outputs) &&
                       test::EntriesBelow(Temp.path()).isEmpty();
            },
            1000);
        EXPECT_TRUE(gone) << "a second after the click: " << Left(pids);
        EXPECT_LT(sinceClick.elapsed(), 1000);
        EXPECT_FALSE(Form->JobRunning());
        for (const pid_t pid : pids) {
            EXPECT_TRUE(test::ProcessGone(pid)) << pid;
            EXPECT_TRUE(test::GroupGone(pid)) << "the process group of " << pid << " lives on";
        }
        EXPECT_EQ(JobChildren(), QList<pid_t>{});
        EXPECT_TRUE(OutputIs(outputs)) << test::EntriesBelow(Output.path()).join(", ").toStdString();
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
        EXPECT_EQ(test::FolderChecksums(Inputs.path()), inputsBefore);
        EXPECT_EQ(test::ReadAll(OutFolder() + "mine.mp4"), "the user's own file");

        const QStringList log = Form->Log.Lines();
        ASSERT_GE(log.size(), 2);
        EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"Stopped.", ""})) << log.join(" | ").toStdString();
        EXPECT_EQ(Form->ConvertButton->text(), "&Convert");
        for (QWidget* control : std::vector<QWidget*>{Form->ConvertButton, Form->OpenRadioButton, Form->OpenEdit,
                                                      Form->OpenButton, Form->PageRadioButton, Form->PageEdit,
                                                      Form->FolderEdit, Form->FolderButton, Form->AudioCheckBox})
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
        // A stopped job is no news for the desktop.
        EXPECT_EQ(Notices, QStringList{});

        // Nothing of the job comes back: a transfer or a converter still writing would show in
        // the folders, a late end in the log.
        ASSERT_TRUE(test::RunTicks(Heartbeat, 3));
        EXPECT_EQ(Form->Log.Lines(), log);
        EXPECT_TRUE(OutputIs(outputs));
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
    }

    std::string Left(const std::vector<pid_t>& pids) const
    {
        QStringList left;
        for (const pid_t pid : pids) {
            if (!test::GroupGone(pid))
                left << QString("group %1").arg(pid);
        }
        for (const pid_t pid : JobChildren())
            left << QString("child %1").arg(pid);
        return ("processes: " + left.join(", ") + "; temp: " + test::EntriesBelow(Temp.path()).join(", ") +
                "; output: " + test::EntriesBelow(Output.path()).join(", ") + "; log: " + Form->Log.Lines().join(" | "))
            .toStdString();
    }

    // The running converter of the job, once what it writes has begun to arrive in `file`.
    bool ConverterWriting(const QString& file)
    {
        return Form->JobRunning() && A::ConverterStarted(*Form) &&
               A::OutputFile(*Form) == file && QFileInfo(file).size() > 0;
    }

    QString Report(const QString& name) const { return Reports.path() + "/" + name; }

    static std::unique_ptr<QTemporaryDir> Clips;
    QTemporaryDir Inputs;
    QTemporaryDir Reports;
    // A program folder of a test's own making, outside the job's temporary folder.
    QTemporaryDir Program;
    // The first bytes of the old page's stream.
    std::string StreamHead = "FLV\x01\x05\x00\x00\x00\x09";
};

std::unique_ptr<QTemporaryDir> StopAndRowTest::Clips;

TEST_F(StopAndRowTest, StopWhileMencoderRunsEndsItAndDeletesTheIntermediateAvi)
{
    ConvertLocal({UserFile("long.flv", "long.flv")}, false);
    ASSERT_TRUE(test::RunUntil([&] {
        return !Form->JobRunning() ||
               (A::TwoStage(*Form) && !A::SecondStageDone(*Form) && ConverterWriting(A::OutputFile(*Form)));
    }));
    ASSERT_TRUE(Form->JobRunning()) << Form->Log.Lines().join(" | ").toStdString();
    ASSERT_FALSE(A::SecondStageDone(*Form)) << "MEncoder was done before the stop";
    const QString avi = A::OutputFile(*Form);
    EXPECT_TRUE(avi.startsWith(Temp.path() + "/")) << avi.toStdString();
    StopAndExpectNothingLeft({A::ConverterPid(*Form)});
    EXPECT_FALSE(QFile::exists(avi));
}

TEST_F(StopAndRowTest, StopWhileFfmpegWritesThePspVideoEndsItAndDeletesThePartialOutput)
{
    ConvertLocal({UserFile("long.avi", "long.avi")}, false);
    const QString output = OutFolder() + "long.mp4";
    ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning() || ConverterWriting(output); }));
    ASSERT_TRUE(Form->JobRunning()) << "FFmpeg was done before the stop: " << Form->Log.Lines().join(" | ").toStdString();
    StopAndExpectNothingLeft({A::ConverterPid(*Form)});
}

TEST_F(StopAndRowTest, StopWhileTheProberHangsEndsIt)
{
    // The program folder of the real tools, with a prober that reports its id and hangs.
    QTemporaryDir& program = Program;
    const QDir tools(Tools.Path());
    for (const QFileInfo& entry : tools.entryInfoList(QDir::Files | QDir::System | QDir::Hidden)) {
        const QString target = program.filePath(entry.fileName());
        const bool made = entry.fileName() == "clipora-probe" ? QFile::link(QStringLiteral(CLIPORA_FAKE_CONVERTER), target)
                          : entry.isSymLink()           ? QFile::link(entry.symLinkTarget(), target)
                                                        : QFile::copy(entry.filePath(), target);
        ASSERT_TRUE(made) << entry.fileName().toStdString();
    }
    test::WriteTestFile(program.filePath("clipora-probe.plan"), ("pid " + Report("clipora-probe.pid") + "\nsleep 60000\n").toUtf8());
    DestroyForm();
    AppFolder = program.path() + "/";
    CreateForm();
    Form->FolderEdit->setText(Output.path());

    // The MP3 asks the prober before any converter starts.
    ConvertLocal({UserFile("short.avi", "clip.avi")}, true);
    ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning() || test::PidFromFile(Report("clipora-probe.pid")) > 0; }));
    ASSERT_TRUE(Form->JobRunning()) << Form->Log.Lines().join(" | ").toStdString();
    const pid_t prober = test::PidFromFile(Report("clipora-probe.pid"));
    EXPECT_EQ(A::ToolPid(*Form), prober);
    EXPECT_FALSE(A::ConverterStarted(*Form));
    StopAndExpectNothingLeft({prober});
    EXPECT_EQ(Form->Log.Lines(), (QStringList{"Stopped.", ""}));
}

TEST_F(StopAndRowTest, StopWhileThePagesStreamDownloadsEndsTheTransferAndDeletesThePartialFlv)
{
    ConvertPage(SiteUrl("/watch?v=" + test::SiteVideoId));
    // The stream's first bytes are in the temporary folder and the transfer stalls after them.
    ASSERT_TRUE(test::RunUntil([&] {
        const QStringList temp = test::EntriesBelow(Temp.path());
        return !Form->JobRunning() ||
               (Form->Log.Last().startsWith("Read bytes: ") && !temp.isEmpty() &&
                QFileInfo(Temp.filePath(temp.first())).size() > 0);
    }));
    ASSERT_TRUE(Form->JobRunning()) << Form->Log.Lines().join(" | ").toStdString();
    EXPECT_FALSE(A::ConverterStarted(*Form));
    StopAndExpectNothingLeft({});
}

TEST_F(StopAndRowTest, StopWhileYtDlpsOwnChildHangsEndsTheWholeGroupAndDeletesItsFolder)
{
    // yt-dlp next to the program: it starts a child of its own, reports both ids, shows a first
    // transfer line and waits for the child.
    const QString ytDlp = Tools.Path() + "yt-dlp";
    test::MakeProgram(ytDlp, ("#!/bin/sh\n"
                              "/bin/sleep 600 &\n"
                              "echo $! > '" + Report("sleep.pid") + "'\n"
                              "echo $$ > '" + Report("yt-dlp.pid") + "'\n"
                              "echo '[clipora-progress] 1024 NA'\n"
                              "wait\n").toUtf8());
    ConvertPage(SiteUrl("/today"));
    ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning() || Form->Log.Last() == "Read bytes: 1kb ..."; }));
    ASSERT_TRUE(Form->JobRunning()) << Form->Log.Lines().join(" | ").toStdString();
    const pid_t tool = test::PidFromFile(Report("yt-dlp.pid"));
    const pid_t child = test::PidFromFile(Report("sleep.pid"));
    EXPECT_EQ(A::ToolPid(*Form), tool);
    ASSERT_GT(child, 0);
    EXPECT_EQ(::getpgid(child), tool) << "the child is not in yt-dlp's group";
    // The job's own folder for yt-dlp's file is there to be deleted.
    EXPECT_EQ(test::EntriesBelow(Temp.path()).size(), 1);
    StopAndExpectNothingLeft({tool});
    EXPECT_TRUE(test::RunUntil([&] { return test::ProcessGone(child); }, 10000)) << "yt-dlp's own child outlived the stop";
}

// The garbage bytes of a file that only its name calls a video.
QByteArray Garbage()
{
    QByteArray bytes(64 * 1024, '\0');
    QRandomGenerator generator(17);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

TEST_F(StopAndRowTest, ARowWithAnUnreadableFileConvertsTheOthersAndSaysHowManyToTheLogAndTheDesktop)
{
    const QStringList inputs = {UserFile("short.avi", "first clip.avi"),
                                test::WriteTestFile(Inputs.filePath("broken.avi"), Garbage()),
                                UserFile("short.avi", "third.avi")};
    const auto inputsBefore = test::FolderChecksums(Inputs.path());
    ConvertLocal(inputs, false);
    ASSERT_TRUE(WaitForJobEnd(180000)) << Form->Log.Lines().join(" | ").toStdString();

    const QStringList log = Form->Log.Lines();
    const qsizetype first = log.indexOf("File 1 of 3: first clip.avi");
    const qsizetype second = log.indexOf("File 2 of 3: broken.avi");
    const qsizetype third = log.indexOf("File 3 of 3: third.avi");
    ASSERT_EQ(first, 0) << log.join(" | ").toStdString();
    ASSERT_GT(second, first + 1) << log.join(" | ").toStdString();
    ASSERT_GT(third, second + 1) << log.join(" | ").toStdString();
    EXPECT_EQ(log.at(second - 1), "Output video file: " + OutFolder() + "first clip.mp4");
    EXPECT_EQ(log.at(third - 1), "Can't create output file.") << log.join(" | ").toStdString();
    ASSERT_GE(log.size(), third + 3);
    EXPECT_EQ(log.mid(log.size() - 2),
              (QStringList{"Output video file: " + OutFolder() + "third.mp4", "Converted 2 of 3 files."}))
        << log.join(" | ").toStdString();
    EXPECT_TRUE(OutputIs({"first clip.mp4", "third.mp4"})) << test::EntriesBelow(Output.path()).join(", ").toStdString();
    EXPECT_TRUE(test::IsPspVideo(OutFolder() + "first clip.mp4"));
    EXPECT_TRUE(test::IsPspVideo(OutFolder() + "third.mp4"));
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
    EXPECT_EQ(test::FolderChecksums(Inputs.path()), inputsBefore);
    EXPECT_EQ(JobChildren(), QList<pid_t>{});
    EXPECT_EQ(Form->ConvertButton->text(), "&Convert");
    EXPECT_TRUE(Form->OpenEdit->isEnabled());
    // The window was never the active one: the desktop hears of the row once, at its end.
    EXPECT_FALSE(Form->isActiveWindow());
    EXPECT_EQ(Notices, QStringList{"Converted 2 of 3 files."});
}

TEST_F(StopAndRowTest, StopInTheMiddleOfTheSecondFileEndsTheRowThereWithoutSummary)
{
    const QStringList inputs = {UserFile("short.avi", "a.avi"), UserFile("long.avi", "b.avi"),
                                UserFile("short.avi", "c.avi")};
    ConvertLocal(inputs, false);
    const QString second = OutFolder() + "b.mp4";
    ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning() || ConverterWriting(second); }, 120000));
    ASSERT_TRUE(Form->JobRunning()) << Form->Log.Lines().join(" | ").toStdString();
    EXPECT_TRUE(Form->Log.Lines().contains("File 2 of 3: b.avi"));
    EXPECT_TRUE(test::IsPspVideo(OutFolder() + "a.mp4"));

    StopAndExpectNothingLeft({A::ConverterPid(*Form)}, {"a.mp4"});
    // StopAndExpectNothingLeft let the monitor tick: a third job had its chance to start.
    const QStringList log = Form->Log.Lines();
    EXPECT_FALSE(log.contains("File 3 of 3: c.avi")) << log.join(" | ").toStdString();
    for (const QString& line : log)
        EXPECT_FALSE(line.startsWith("Converted ")) << line.toStdString();
    EXPECT_FALSE(QFile::exists(OutFolder() + "c.mp4"));
}

}  // namespace
}  // namespace clipora
