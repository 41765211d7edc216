// The converter stages in the real window with the fake converter: how a stage ends (and how it
// fails), the progress line built from what the converter prints however it arrives, a next stage
// that cannot start, a failed start while an old converter is on record, and an output whose size
// cannot be read.
#include "support/FormFixture.h"

#include "media/FileNames.h"
#include "process/PipeReader.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <optional>
#include <vector>

namespace clipora {
namespace {

using test::FormFixture;
using A = FormTestAccess;

// The text as an operand of the fake converter's "out" command.
QString PlanText(QString text)
{
    return text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n");
}

QString Joined(const QStringList& lines)
{
    return lines.join(" | ");
}

class JobMonitorTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // Intermediate files land where the test can see them.
        TmpDir.emplace(Temp.path());
        Form->OpenRadioButton->setChecked(true);
        Tools.SetPlan("ffmpeg", "output 100\n");
        Tools.SetPlan("mencoder", "output 100\n");
    }

    void TearDown() override
    {
        FormFixture::TearDown();
        TmpDir.reset();
    }

    // Starts a local job on a new file `fileName` and gives the input's path.
    QString StartJob(const QString& fileName, bool mp3 = false)
    {
        const QString input = test::WriteTestFile(Inputs.path() + "/" + fileName);
        ClickConvert(input, mp3);
        return input;
    }

    QString Gate(const QString& name) const { return Gates.path() + "/" + name; }

    // The file a converter was told to write, from its own record of its arguments (the plan's
    // "args" command): the one after "-o" (MEncoder), else the last (FFmpeg). Waits for the
    // record; empty when the converter never ran. A job that fails quickly may have ended, and
    // forgotten its output's name, by the time the test can ask the job.
    QString OutputArgument(const QString& argsFile)
    {
        if (!test::RunUntil([&] { return QFile::exists(argsFile); }, 10000))
            return {};
        QList<QByteArray> argv = test::ReadAll(argsFile).split('\0');
        argv.removeLast();
        const qsizetype option = argv.indexOf("-o");
        return QFile::decodeName(option >= 0 ? argv.value(option + 1) : argv.value(argv.size() - 1));
    }

    std::uint32_t Waiting() { return BytesWaiting(A::OutputFd(*Form)); }

    // Every entry, folders too: a job must not leave an empty folder behind either.
    QStringList TempFiles() const { return test::EntriesBelow(Temp.path()); }

    bool CaretAtEnd() const
    {
        const QTextCursor cursor = Form->LogMemo->textCursor();
        return !cursor.hasSelection() && cursor.position() == Form->LogMemo->document()->characterCount() - 1;
    }

    QTemporaryDir Temp;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
    QTemporaryDir Inputs;
    QTemporaryDir Gates;
};

// ---------------------------------------------------------------------------------------------
// A stage that leaves no usable output ends the job with "Can't create output file."

struct FailedStage {
    const char* Case;
    QString FileName;
    bool Mp3;
    QString Tool;
    QString Plan;
    bool KillMidRun;      // the test kills the converter once its progress line shows
    QStringList Log;
};

TEST_F(JobMonitorTest, StageWithoutUsableOutputEndsTheJobAndStartsNoOtherStage)
{
    const QString video = "out frame=   12 fps=0.0 size=      12kB time=00:00:00.48 bitrate=N/A\\r\n";
    const QString flash = "out Pos:   1.0s     25f (50%)  0.00fps Trem:   0min\\r\n";
    const QStringList videoLog = {"Converting video format (100%)", "Can't create output file."};
    const QStringList flashLog = {"Converting flash video format (100%)", "Can't create output file."};
    const std::vector<FailedStage> stages = {
        {"direct, no output file", "clip.avi", false, "ffmpeg", video, false, videoLog},
        {"direct, empty output", "clip.avi", false, "ffmpeg", video + "output 0\n", false, videoLog},
        {"direct, written output but exit code 1", "clip.avi", false, "ffmpeg", video + "output 4096\nexit 1\n",
         false, videoLog},
        {"direct, killed mid-run", "clip.avi", false, "ffmpeg", video + "output 4096\nsleep 60000\n", true, videoLog},
        {"direct mp3, empty output: the audio line is marked too", "clip.avi", true, "ffmpeg",
         "out size=      12kB time=00:00:00.48\\r\noutput 0\n", false,
         {"Converting audio format (100%)", "Can't create output file."}},
        {"flash, no AVI", "clip.flv", false, "mencoder", flash, false, flashLog},
        {"flash, empty AVI", "clip.flv", false, "mencoder", flash + "output 0\n", false, flashLog},
        {"flash, AVI written but exit code 2", "clip.flv", false, "mencoder", flash + "output 4096\nexit 2\n", false,
         flashLog},
        {"flash, killed mid-run", "clip.flv", false, "mencoder", flash + "output 4096\nsleep 60000\n", true, flashLog},
        {"flash to mp3, empty AVI", "clip.flv", true, "mencoder", flash + "output 0\n", false, flashLog},
        {"flash to mp3, killed mid-run", "clip.flv", true, "mencoder", flash + "output 4096\nsleep 60000\n", true,
         flashLog},
    };
    const QString ffmpegRan = Gate("ffmpeg-ran");
    const QString stageArgs = Gate("stage-args");
    for (const FailedStage& stage : stages) {
        SCOPED_TRACE(stage.Case);
        QFile::remove(ffmpegRan);
        QFile::remove(stageArgs);
        if (stage.Tool == "mencoder")
            Tools.SetPlan("ffmpeg", "args " + ffmpegRan + "\noutput 100\n");
        Tools.SetPlan(stage.Tool, "args " + stageArgs + "\n" + stage.Plan);
        const auto outputBefore = test::FolderChecksums(Output.path());

        const QString input = StartJob(stage.FileName, stage.Mp3);
        const QString firstOutput = OutputArgument(stageArgs);
        ASSERT_FALSE(firstOutput.isEmpty()) << "the stage's converter never ran";
        if (stage.KillMidRun) {
            // Killed once it shows its progress and has its output half written: the line gets
            // its end mark, and the job deletes that file.
            ASSERT_TRUE(test::RunUntil(
                [&] { return Form->Log.Last().startsWith("Converting ") && QFileInfo(firstOutput).size() == 4096; },
                10000));
            ASSERT_FALSE(A::Converter(*Form)->Exited());
            ::kill(A::ConverterPid(*Form), SIGKILL);
        }
        ASSERT_TRUE(WaitForJobEnd(20000));

        EXPECT_EQ(Form->Log.Lines(), stage.Log) << Joined(Form->Log.Lines()).toStdString();
        EXPECT_FALSE(QFile::exists(firstOutput));
        EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(", ").toStdString();
        EXPECT_EQ(test::FolderChecksums(Output.path()), outputBefore);
        EXPECT_FALSE(QFile::exists(ffmpegRan)) << "a second stage was started";
        EXPECT_TRUE(QFile::exists(input));
        EXPECT_TRUE(Desk.Messages.isEmpty());
        EXPECT_TRUE(Form->OpenEdit->isEnabled());
        EXPECT_EQ(A::Job(*Form).CurrentStage(), nullptr) << "a stage outlived the job";
    }
}

// ---------------------------------------------------------------------------------------------
// The progress line, piece by piece as the converter prints it. A status cut between two pieces is
// read whole once its second half comes; each step is checked once the stage has read its piece.

struct ProgressStep {
    QString Piece;
    QStringList Log;        // the whole log once the stage has read the piece
    bool ClearLogFirst = false;
};

struct ProgressCase {
    const char* Case;
    QString FileName;
    bool Mp3;
    QString Tool;
    std::vector<ProgressStep> Steps;
    QStringList FinalLog;   // "<out>" stands for the output folder with its "/"
};

TEST_F(JobMonitorTest, ProgressLineFollowsWhatArrivesAndEndsWithItsFinalMark)
{
    const std::vector<ProgressCase> cases = {
        {"FFmpeg alone to PSP video",
         "clip.avi",
         false,
         "ffmpeg",
         {
             {"frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x\r",
              {"Converting video format 0kb"}},
             {"frame=   20 fps=0.0 q=28.0 size=     256", {"Converting video format 0kb"}},
             {"kB time=00:00:00.80 bitrate=2621.4kbits/s speed=1.6x\r", {"Converting video format 256kb"}},
             {"size=    1024kB time=10.00", {"Converting video format 1024kb"}},
             {"time=00:00:11.00 size=    1100kB", {"Converting video format 1024kb"}},
             {"\r\nvideo:1024kB size=time=", {"Converting video format "}},
         },
         {"Converting video format (100%)", "Output video file: <out>clip.mp4"}},
        {"MEncoder stage with noise, then the PSP stage",
         "clip.flv",
         false,
         "mencoder",
         {
             {"MEncoder 1.0rc2-4.2.1 (C) 2000-2007 MPlayer Team\nno status yet\n", {"Start convert video ..."}},
             {"Pos: 0.1s 2f (MEncoder 1.0rc2-4.2.1 (C) 2000-2007 MPlayer Team 1%) 0.00fps\r",
              {"Converting flash video format ( 1%)"}},
             {"  77f (12%)  \r", {"Converting flash video format (12%)"}},
             {"Pos: 1.0s 25f (Skipping frame!Skipping frame!30%) \r",
              {"Converting flash video format (Skipping frame!30%)"}},
             {"Pos: 1.2s 30f (1 duplicate frame(s)!40%) 1 duplicate frame(s)!\r",
              {"Converting flash video format (40%)"}},
             {"Pos: 1.3s 31f (4", {"Converting flash video format (40%)"}},
             {"5%) 12.00fps Trem:   0min\r", {"Converting flash video format (45%)"}},
             {"size=      10kB time=00:00:01.00\r", {"Converting flash video format (45%)"}},
             {"f ( 5%) \r", {"Converting flash video format ( 5%)"}},
             {"Pos: 1.9s 48f (97%) 46.00fps\r", {"Converting flash video format (97%)"}},
         },
         {"Converting flash video format (100%)", "Start convert video ...", "Output video file: <out>clip.mp4"}},
        {"MEncoder stage of an MP3 job shows video where its markers are",
         "clip.flv",
         true,
         "mencoder",
         {
             {"Pos: 1.0s 25f (50%) \r", {"Converting flash video format (50%)"}},
             {"Pos: 1.1s 26f (60%) size=       3kB time=00:00:01.04\r", {"Converting video format 3kb"}},
         },
         {"Converting video format (100%)", "Start convert audio ...", "Output audio file: <out>clip.mp3"}},
        {"FFmpeg alone to MP3",
         "clip.avi",
         true,
         "ffmpeg",
         {
             {"size=     512kB time=00:00:05.00 bitrate= 838.9kbits/s speed=10x\r", {"Converting audio format 512kb"}},
             {"no markers at all\n", {""}, true},
             {"size=       1KB time=00:00:05.10", {"Converting audio format 1kb"}},
         },
         {"Converting audio format (100%)", "Output audio file: <out>clip.mp3"}},
    };
    Tools.SetPlan("clipora-probe", "exit 2\n");
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.Case);
        QString plan;
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            QFile::remove(Gate(QString::number(i)));
            QFile::remove(Gate(QString("printed%1").arg(i)));
            // Each piece waits for its gate; the pid file tells that it is in the pipe.
            plan += "wait-file " + Gate(QString::number(i)) + "\nout " + PlanText(c.Steps[i].Piece) + "\npid " +
                    Gate(QString("printed%1").arg(i)) + "\n";
        }
        QFile::remove(Gate("end"));
        Tools.SetPlan(c.Tool, plan + "wait-file " + Gate("end") + "\noutput 2048\n");
        if (c.Tool == "mencoder")
            Tools.SetPlan("ffmpeg", "output 100\n");
        StartJob(c.FileName, c.Mp3);
        ASSERT_TRUE(WaitForConverterStart());

        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            const ProgressStep& step = c.Steps[i];
            SCOPED_TRACE(step.Piece.toStdString());
            if (step.ClearLogFirst)
                Form->Log.Clear();
            Form->LogMemo->moveCursor(QTextCursor::Start);
            test::WriteTestFile(Gate(QString::number(i)));
            ASSERT_TRUE(test::RunUntil([&] { return QFile::exists(Gate(QString("printed%1").arg(i))); }, 10000));
            // The stage reads the piece as it comes; once nothing is left in the pipe it has shown it.
            ASSERT_TRUE(test::RunUntil([&] { return Waiting() == 0 && CaretAtEnd(); }, 10000));
            EXPECT_EQ(Form->Log.Lines(), step.Log) << Joined(Form->Log.Lines()).toStdString();
            EXPECT_FALSE(Form->FolderEdit->isEnabled());
        }
        test::WriteTestFile(Gate("end"));
        ASSERT_TRUE(WaitForJobEnd(20000));
        QStringList expected = c.FinalLog;
        expected.replaceInStrings("<out>", OutFolder());
        EXPECT_EQ(Form->Log.Lines(), expected) << Joined(Form->Log.Lines()).toStdString();
        EXPECT_TRUE(TempFiles().isEmpty());
        for (const QString& name : QDir(Output.path()).entryList(QDir::Files))
            QFile::remove(Output.filePath(name));
    }
}

// ---------------------------------------------------------------------------------------------
// A converter writing into a pipe prints in blocks, often everything at once when it ends: a
// stage's log does not depend on how its output arrives.

// `capture` printed in one write at the end, or record by record as it ran.
QString AllAtOnce(const QString& capture)
{
    return "cat " + capture + "\noutput 2048\n";
}

QString RecordByRecord(const QString& capture)
{
    QString plan;
    QString record;
    for (const QChar c : QString::fromLocal8Bit(test::ReadAll(capture))) {
        record += c;
        if (c == '\r' || c == '\n') {
            plan += "out " + PlanText(record) + "\n";
            record.clear();
        }
    }
    if (!record.isEmpty())
        plan += "out " + PlanText(record) + "\n";
    return plan + "output 2048\n";
}

TEST_F(JobMonitorTest, OutputPrintedAllAtOnceShowsWhatOutputPrintedBitByBitShows)
{
    const QString data = QStringLiteral(CLIPORA_TEST_DATA);
    struct Case {
        const char* What;
        QString FileName;
        bool Mp3;
        QString Tool;
        QString Capture;
        QStringList Log;   // "<out>" stands for the output folder with its "/"
    };
    const std::vector<Case> cases = {
        {"MEncoder's whole run, then the PSP stage", "clip.flv", false, "mencoder",
         data + "mencoder-1.5-whole-run.txt",
         {"Converting flash video format (100%)", "Start convert video ...", "Output video file: <out>clip.mp4"}},
        {"FFmpeg's whole MP3 run", "clip.avi", true, "ffmpeg", data + "ffmpeg-5.1-mp3-output.txt",
         {"Converting audio format (100%)", "Output audio file: <out>clip.mp3"}},
        {"FFmpeg's whole PSP run", "clip.avi", false, "ffmpeg", data + "ffmpeg-5.1-psp-output.txt",
         {"Converting video format (100%)", "Output video file: <out>clip.mp4"}},
    };
    Tools.SetPlan("clipora-probe", "exit 2\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QStringList expected = c.Log;
        expected.replaceInStrings("<out>", OutFolder());
        for (const bool atOnce : {true, false}) {
            SCOPED_TRACE(atOnce ? "all at once" : "record by record");
            Tools.SetPlan(c.Tool, atOnce ? AllAtOnce(c.Capture) : RecordByRecord(c.Capture));
            StartJob(c.FileName, c.Mp3);
            ASSERT_TRUE(WaitForJobEnd(20000));
            EXPECT_EQ(Form->Log.Lines(), expected) << Joined(Form->Log.Lines()).toStdString();
            for (const QString& name : QDir(Output.path()).entryList(QDir::Files))
                QFile::remove(Output.filePath(name));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A next stage whose converter cannot be started.

struct BlockedStage {
    const char* Case;
    bool Mp3;
    QString StartLine;
    QString OutputName;
};

TEST_F(JobMonitorTest, NextStageThatCannotStartDeletesTheIntermediateFileAndEndsTheJob)
{
    const std::vector<BlockedStage> stages = {
        {"PSP stage", false, "Start convert video ...", "clip.mp4"},
        {"MP3 stage", true, "Start convert audio ...", "clip.mp3"},
    };
    for (const BlockedStage& stage : stages) {
        SCOPED_TRACE(stage.Case);
        // Every pass begins with the tools in place.
        QFile::remove(Tools.Path() + "ffmpeg");
        ASSERT_TRUE(QFile::link(CLIPORA_FAKE_CONVERTER, Tools.Path() + "ffmpeg"));
        QFile::remove(Gate("go"));
        Tools.SetPlan("mencoder", "out Pos: 1.0s 25f (50%) \\r\noutput 4096\nwait-file " + Gate("go") + "\n");
        Desk.Messages.clear();

        StartJob("clip.flv", stage.Mp3);
        ASSERT_TRUE(WaitForConverterStart());
        const QString avi = A::OutputFile(*Form);
        ASSERT_TRUE(test::RunUntil([&] { return Form->Log.Last() == "Converting flash video format (50%)"; }, 10000));
        ASSERT_TRUE(QFile::remove(Tools.Path() + "ffmpeg"));

        QStringList logInBox;
        bool enabledInBox = true;
        Desk.WhileMessageOpen = [&] {
            RunTicksInBox(3);
            logInBox = Form->Log.Lines();
            enabledInBox = Form->FolderEdit->isEnabled();
        };
        test::WriteTestFile(Gate("go"));
        ASSERT_TRUE(WaitForJobEnd(10000));
        Desk.WhileMessageOpen = nullptr;
        const QStringList expectedLog = {"Converting flash video format (100%)", stage.StartLine};

        EXPECT_EQ(Desk.Messages, QStringList{"Can't start convert process."});
        EXPECT_EQ(logInBox, expectedLog) << "something acted behind the box";
        EXPECT_FALSE(enabledInBox);
        ASSERT_TRUE(test::RunTicks(Heartbeat, 3));
        EXPECT_EQ(Form->Log.Lines(), expectedLog);
        EXPECT_TRUE(Form->FolderEdit->isEnabled());
        EXPECT_TRUE(Form->OpenEdit->isEnabled());
        EXPECT_FALSE(QFile::exists(avi)) << "the job is over, its intermediate file must go";
        EXPECT_FALSE(QFile::exists(OutFolder() + stage.OutputName));
        // The job has ended in its one place, which leaves no job state behind.
        EXPECT_FALSE(Form->JobRunning());
        EXPECT_EQ(A::Job(*Form).CurrentStage(), nullptr);
        EXPECT_TRUE(TempFiles().isEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// A converter that cannot be started by the Convert command.

struct FailedStart {
    const char* Case;
    bool EarlierJob;
    QString FileName;
    QString Tool;
};

// The box holds the job: while it is open the event loop turns and nothing acts, whether or not an
// earlier job's converter ended before; the job ends once the box is closed.
TEST_F(JobMonitorTest, AFailedStartEndsTheJobOnlyOnceItsBoxIsClosed)
{
    const std::vector<FailedStart> starts = {
        {"direct job after an earlier job", true, "second.avi", "ffmpeg"},
        {"flash job after an earlier job", true, "second.flv", "mencoder"},
        {"direct job as the first of the run", false, "second.avi", "ffmpeg"},
    };
    const QStringList startLine = {"Start convert video ..."};
    for (const FailedStart& start : starts) {
        SCOPED_TRACE(start.Case);
        DestroyForm();
        for (const QString& name : QDir(Output.path()).entryList(QDir::Files))
            QFile::remove(Output.filePath(name));
        test::ToolFolder& tools = Tools;
        for (const QString& name : {QString("ffmpeg"), QString("mencoder")}) {
            QFile::remove(tools.Path() + name);
            ASSERT_TRUE(QFile::link(CLIPORA_FAKE_CONVERTER, tools.Path() + name));
        }
        CreateForm();
        Form->OpenRadioButton->setChecked(true);
        Desk.Messages.clear();
        if (start.EarlierJob) {
            StartJob("first.avi");
            ASSERT_TRUE(WaitForJobEnd(10000));
            ASSERT_EQ(Form->Log.Last(), "Output video file: " + OutFolder() + "first.mp4");
        }
        // The same bytes, so the tool check passes, but not executable, so the start fails.
        QFile::remove(tools.Path() + start.Tool);
        ASSERT_TRUE(QFile::copy(CLIPORA_FAKE_CONVERTER, tools.Path() + start.Tool));
        QFile::setPermissions(tools.Path() + start.Tool, QFile::ReadOwner | QFile::WriteOwner);

        QStringList logInBox;
        bool enabledInBox = false;
        bool startedInBox = false;
        bool runningInBox = false;
        Desk.WhileMessageOpen = [&] {
            RunTicksInBox(5);
            logInBox = Form->Log.Lines();
            enabledInBox = Form->FolderEdit->isEnabled();
            startedInBox = A::ConverterStarted(*Form);
            runningInBox = Form->JobRunning();
        };
        StartJob(start.FileName);
        ASSERT_TRUE(WaitForJobEnd(10000));
        Desk.WhileMessageOpen = nullptr;

        EXPECT_EQ(Desk.Messages, QStringList{"Can't start convert process."});
        EXPECT_EQ(logInBox, startLine) << Joined(logInBox).toStdString();
        EXPECT_FALSE(enabledInBox);
        EXPECT_FALSE(startedInBox) << "the stage outlived its failed start";
        EXPECT_TRUE(runningInBox) << "the job ended behind the box";
        // Once the box is closed the controls are back in every case.
        EXPECT_TRUE(Form->FolderEdit->isEnabled());
        EXPECT_TRUE(Form->OpenEdit->isEnabled());
        ASSERT_TRUE(test::RunTicks(Heartbeat, 3));
        EXPECT_EQ(Form->Log.Lines(), startLine);
        EXPECT_TRUE(TempFiles().isEmpty());
    }
}

// A row behind a box: an earlier job's converter has ended, the first file of a row cannot start
// its converter. While the box is open the ticks run and events are processed, and neither the
// failed job ends nor the next file starts behind it; once it is closed the row goes on, each file
// with a box of its own.
TEST_F(JobMonitorTest, NothingOfARowActsBehindAnOpenBox)
{
    StartJob("earlier.avi");
    ASSERT_TRUE(WaitForJobEnd(10000));
    ASSERT_EQ(Form->Log.Last(), "Output video file: " + OutFolder() + "earlier.mp4");
    QFile::remove(Tools.Path() + "ffmpeg");
    // The same bytes, so the tool check passes, but not executable, so the start fails.
    ASSERT_TRUE(QFile::copy(CLIPORA_FAKE_CONVERTER, Tools.Path() + "ffmpeg"));
    QFile::setPermissions(Tools.Path() + "ffmpeg", QFile::ReadOwner | QFile::WriteOwner);
    const QString first = test::WriteTestFile(Inputs.path() + "/first.avi");
    const QString second = test::WriteTestFile(Inputs.path() + "/second.avi");

    QList<QStringList> logsInBoxes;
    QList<bool> runningInBoxes;
    Desk.WhileMessageOpen = [&] {
        RunTicksInBox(5);
        test::RunFor(50);
        logsInBoxes << Form->Log.Lines();
        runningInBoxes << Form->JobRunning();
    };
    Form->OpenEdit->setText("\"" + first + "\" \"" + second + "\"");
    Form->FolderEdit->setText(Output.path());
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(10000));
    Desk.WhileMessageOpen = nullptr;

    const QString cantStart = "Can't start convert process.";
    EXPECT_EQ(Desk.Messages, (QStringList{cantStart, cantStart}));
    ASSERT_EQ(logsInBoxes.size(), 2);
    EXPECT_EQ(logsInBoxes.at(0), (QStringList{"File 1 of 2: first.avi", "Start convert video ..."}))
        << "something acted behind the first box: " << Joined(logsInBoxes.at(0)).toStdString();
    EXPECT_EQ(runningInBoxes, (QList<bool>{true, true}));
    EXPECT_EQ(Form->Log.Lines(), (QStringList{"File 1 of 2: first.avi", "Start convert video ...",
                                              "File 2 of 2: second.avi", "Start convert video ...",
                                              "Converted 0 of 2 files."}));
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(OutFolder() + "first.mp4"));
    EXPECT_FALSE(QFile::exists(OutFolder() + "second.mp4"));
}

// ---------------------------------------------------------------------------------------------
// An output that exists but cannot be opened.

TEST_F(JobMonitorTest, UnreadableOutputEndsTheJobAsAFailureReportedOncePerJob)
{
    for (int job = 1; job <= 2; ++job) {
        SCOPED_TRACE(job);
        Tools.SetPlan("ffmpeg", "out size=       1kB time=00:00:00.04\nsocket-output\n");
        StartJob("clip.avi");
        ASSERT_TRUE(WaitForConverterStart());
        const QString output = A::OutputFile(*Form);
        // Once the converter has exited the job ends, whatever its output is.
        ASSERT_TRUE(WaitForJobEnd(10000));
        ASSERT_TRUE(test::RunUntil([&] { return Desk.Errors.size() == job; }, 10000));
        ASSERT_TRUE(test::RunTicks(Heartbeat, 6));

        ASSERT_EQ(Desk.Errors.size(), job);
        EXPECT_TRUE(Desk.Errors.last().contains(output)) << Desk.Errors.last().toStdString();
        EXPECT_EQ(Form->Log.Lines(), (QStringList{"Converting video format (100%)", "Can't create output file."}));
        EXPECT_FALSE(QFileInfo::exists(output));
        EXPECT_TRUE(Form->FolderEdit->isEnabled());
        EXPECT_FALSE(A::ConverterStarted(*Form));
    }
}

TEST_F(JobMonitorTest, TheEventLoopGoesOnWhileTheSizeReportIsOpen)
{
    Tools.SetPlan("ffmpeg", "out size=       1kB time=00:00:00.04\nsocket-output\n");
    StartJob("clip.avi");
    bool ticked = false;
    bool endedWhileOpen = false;
    Desk.WhileErrorOpen = [&] {
        ticked = test::RunTicks(Heartbeat, 3);
        endedWhileOpen = !Form->JobRunning();
    };
    ASSERT_TRUE(test::RunUntil([&] { return Desk.Errors.size() == 1; }, 10000));
    Desk.WhileErrorOpen = nullptr;

    EXPECT_TRUE(ticked) << "the event loop did not turn while the report was open";
    EXPECT_TRUE(endedWhileOpen);
    EXPECT_EQ(Form->Log.Last(), "Can't create output file.");
}

// ---------------------------------------------------------------------------------------------
// A converter's output and its end carry the job on, with no timer of the window's.

struct WokenJob {
    const char* Case;
    QString FileName;
    bool Mp3;
    QString Mencoder;
    QString Ffmpeg;
    QStringList Log;
};

TEST_F(JobMonitorTest, TheConvertersOutputAndEndCarryTheJobOn)
{
    const QString video = "out frame=   12 fps=0.0 size=      12kB time=00:00:00.48 bitrate=N/A\\r\n";
    const QString flash = "out Pos:   1.0s     25f (50%)  0.00fps Trem:   0min\\r\n";
    const std::vector<WokenJob> jobs = {
        {"direct, output still waiting at the exit", "clip.avi", false, "", video + "output 100\n",
         {"Converting video format (100%)", "Output video file: " + OutFolder() + "clip.mp4"}},
        {"direct, nothing printed: the exit alone wakes the stage", "quiet.avi", false, "", "output 100\nsleep 200\n",
         {"Start convert video ...", "Output video file: " + OutFolder() + "quiet.mp4"}},
        {"flash, then the MP3 stage", "clip.flv", true, flash + "output 100\n",
         "out size=      12kB time=00:00:00.48\\r\noutput 100\n",
         {"Converting flash video format (100%)", "Converting audio format (100%)",
          "Output audio file: " + OutFolder() + "clip.mp3"}},
    };
    for (const WokenJob& job : jobs) {
        SCOPED_TRACE(job.Case);
        Tools.SetPlan("mencoder", job.Mencoder);
        Tools.SetPlan("ffmpeg", job.Ffmpeg);
        StartJob(job.FileName, job.Mp3);
        ASSERT_TRUE(WaitForJobEnd(20000)) << Joined(Form->Log.Lines()).toStdString();
        EXPECT_EQ(Form->Log.Lines(), job.Log) << Joined(Form->Log.Lines()).toStdString();
        EXPECT_TRUE(TempFiles().isEmpty());
    }
}

// Names at the file system's limit: the number of a taken output name, or the counter of a taken
// temporary name, must not push them past it, or the converter could not create its file.
TEST_F(JobMonitorTest, NamesAtTheFileSystemsLimitStillGiveAnOutputFile)
{
    const qsizetype limit = NameLimit(Output.path());
    const QString direct(limit - 4, 'a');
    const QString flash(limit - 4, 'b');
    struct Case {
        const char* What;
        QString FileName;
        QString Taken;     // a file already there, "<out>" or "<tmp>" in front of its name
        QString Expected;  // the output file's name
    };
    const std::vector<Case> cases = {
        {"direct job, first name taken", direct + ".avi", "<out>" + direct + ".mp4", QString(limit - 8, 'a') + " (1).mp4"},
        {"flash job, temporary name taken", flash + ".flv", "<tmp>" + flash + ".avi", flash + ".mp4"},
        {"title without a usable character", QString::fromUtf8("\xE2\x98\x85\xE2\x99\xAA.avi"), "", "Untitled.mp4"},
        {"a title in Japanese keeps its letters", QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC.avi"), "",
         QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC.mp4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (!c.Taken.isEmpty())
            test::WriteTestFile(QString(c.Taken).replace("<out>", Output.path() + "/").replace("<tmp>", Temp.path() + "/"));
        StartJob(c.FileName);
        ASSERT_TRUE(WaitForJobEnd());
        const QString expected = Output.path() + "/" + c.Expected;
        EXPECT_EQ(Form->Log.Last(), "Output video file: " + expected) << Joined(Form->Log.Lines()).toStdString();
        EXPECT_TRUE(QFile::exists(expected));
    }
}


// ---------------------------------------------------------------------------------------------
// Output that comes after the job's end, from a child the converter left behind say, is nobody's:
// the stage's pipe ends with the stage, so nothing of it is left for a later job to read.

// The pipe a descriptor of this process refers to ("pipe:[123]"), empty for none.
QString PipeOf(int fd)
{
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget().section('/', -1);
}

bool AnyDescriptorOnPipe(const QString& pipe)
{
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(QStringLiteral("/proc/self/fd/") + fd).symLinkTarget().endsWith(pipe))
            return true;
    return false;
}

TEST_F(JobMonitorTest, TheEndedStagesPipeGoesWithItAndTheWindowStaysIdle)
{
    Tools.SetPlan("ffmpeg", "output 100\nwait-file " + Gate("go") + "\n");
    StartJob("clip.avi");
    ASSERT_TRUE(WaitForConverterStart());
    const QString pipe = PipeOf(A::OutputFd(*Form));
    ASSERT_TRUE(pipe.startsWith("pipe:[")) << pipe.toStdString();
    ASSERT_TRUE(AnyDescriptorOnPipe(pipe));
    test::WriteTestFile(Gate("go"));
    ASSERT_TRUE(WaitForJobEnd(20000)) << Joined(Form->Log.Lines()).toStdString();
    ASSERT_EQ(Form->Log.Last(), "Output video file: " + OutFolder() + "clip.mp4");
    const QStringList log = Form->Log.Lines();
    const QString title = Form->windowTitle();

    EXPECT_FALSE(AnyDescriptorOnPipe(pipe)) << "the ended job's pipe is still open";
    ASSERT_TRUE(test::RunTicks(Heartbeat, 5));
    EXPECT_EQ(Form->Log.Lines(), log);
    EXPECT_EQ(Form->windowTitle(), title);
    EXPECT_TRUE(Form->ConvertButton->isEnabled());
    EXPECT_EQ(Form->ConvertButton->text(), "&Convert");
    EXPECT_TRUE(Form->OpenEdit->isEnabled());
    EXPECT_FALSE(Form->JobRunning());

    // No job runs: the window closes without asking.
    EXPECT_TRUE(Form->close());
    EXPECT_TRUE(Desk.Questions.isEmpty()) << Desk.Questions.join(" | ").toStdString();
}

}  // namespace
}  // namespace clipora
