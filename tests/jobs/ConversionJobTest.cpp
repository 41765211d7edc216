// The job without a window, driven through Start and Stop and heard through its signals, with the
// fake converter under the tools' names: each kind of local job against each way it can end, what
// it logs, what it leaves in the output and temporary folders and which of its processes are left;
// and the share done and the time left of a stage against a clock the test moves.
#include "jobs/ConversionJob.h"
#include "stages/ConverterStage.h"
#include "support/JobRecord.h"
#include "support/EventLoop.h"
#include "support/ProcessChecks.h"
#include "support/ScopedTemporaryFolder.h"
#include "support/TestFiles.h"
#include "support/ToolFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clipora {

namespace {

// The stage under way, as far as a test sees it: whether it converts, and the length its progress
// is a share of.
const ConverterStage* Converting(const ConversionJob& job)
{
    return dynamic_cast<const ConverterStage*>(job.CurrentStage());
}
double StageSeconds(const ConversionJob& job)
{
    return Converting(job) ? Converting(job)->Seconds() : 0;
}

using namespace std::chrono_literals;

// One job's world: the tools' folder with the fake converter, a temporary folder of its own (the
// job's intermediate files land there), the user's input and output folders, a folder for the
// fakes' reports, and a clock the test moves when it gives one.
class JobBench {
public:
    explicit JobBench(bool fakeClock = false)
    {
        JobEnvironment environment;
        environment.AppFolder = Tools.Path();
        // A prober that hangs is stopped by the test, never given up by the job meanwhile.
        environment.ProbeTimeLimit = 60s;
        environment.YtDlpSearchPath.clear();
        environment.OwnToolFolder.clear();
        if (fakeClock)
            environment.Clock = [this] { return Now; };
        // Nothing but the job's own stages drives it: their converters' output and ends, their tools
        // and requests.
        Job = std::make_unique<ConversionJob>(environment);
        Record.Hear(*Job);
    }

    QString Report(const QString& name) const { return Reports.path() + "/" + name; }
    QString PidFile(const QString& tool) const { return Report(tool + ".pid"); }
    QString OutFolder() const { return Output.path() + "/"; }

    bool Start(const QString& input, bool mp3)
    {
        JobRequest request;
        request.Input = input;
        request.Folder = OutFolder();
        request.Mp3 = mp3;
        return Job->Start(request);
    }

    bool Ended() const { return !Record.Ends.isEmpty(); }

    // Not one process of the job is left: no child of this process (a zombie is one too), and
    // of every tool that reported its id neither the process nor its group.
    bool NothingRuns() const
    {
        if (!test::ChildrenOfThisProcess().isEmpty())
            return false;
        for (const char* tool : {"mencoder", "ffmpeg", "clipora-probe"}) {
            const pid_t pid = test::PidFromFile(PidFile(tool));
            if (pid > 0 && (!test::ProcessGone(pid) || !test::GroupGone(pid)))
                return false;
        }
        return true;
    }

    // What is left, for a failure's message.
    std::string Left() const
    {
        QStringList left;
        for (const pid_t pid : test::ChildrenOfThisProcess())
            left << QString::number(pid);
        return ("children: " + left.join(",") + "; temp: " + test::EntriesBelow(Temp.path()).join(",") +
                "; output: " + test::EntriesBelow(Output.path()).join(",") + "; log: " + Record.Log.Lines.join(" | "))
            .toStdString();
    }

    test::ToolFolder Tools;
    QTemporaryDir Temp;
    QTemporaryDir Inputs;
    QTemporaryDir Output;
    QTemporaryDir Reports;
    // Made after the folders above, which stay where the system keeps its temporary files.
    test::ScopedTemporaryFolder TmpDir{Temp.path()};
    std::chrono::steady_clock::time_point Now{};
    test::JobRecord Record;
    std::unique_ptr<ConversionJob> Job;
};

enum class Kind { DirectPsp, DirectMp3, Flash, FlashMp3 };

struct KindCase {
    const char* Name;
    Kind What;
    QString InputName;
    bool Mp3;
    QString OutputName;
};

const std::vector<KindCase> Kinds = {
    {"local file to PSP video", Kind::DirectPsp, "clip.avi", false, "clip.mp4"},
    {"local file to MP3", Kind::DirectMp3, "clip.avi", true, "clip.mp3"},
    {"Flash video through MEncoder to PSP video", Kind::Flash, "clip.flv", false, "clip.mp4"},
    {"Flash video through MEncoder to MP3", Kind::FlashMp3, "clip.flv", true, "clip.mp3"},
};

bool ThroughMencoder(Kind kind) { return kind == Kind::Flash || kind == Kind::FlashMp3; }
bool ToMp3(Kind kind) { return kind == Kind::DirectMp3 || kind == Kind::FlashMp3; }

// The lines before the last stage's start line, and that line.
QStringList LinesBeforeLastStage(Kind kind)
{
    return ThroughMencoder(kind) ? QStringList{"Start convert video ..."} : QStringList{};
}
QString LastStageLine(Kind kind)
{
    return ToMp3(kind) ? "Start convert audio ..." : "Start convert video ...";
}

enum class Ending {
    Success,
    FfmpegFails,
    FfmpegWritesNothing,
    MencoderFails,
    FfmpegCannotStart,
    StopInMencoder,
    StopInFfmpeg,
    StopInProber,
};

struct EndingCase {
    const char* Name;
    Ending How;
};

const std::vector<EndingCase> Endings = {
    {"success", Ending::Success},
    {"FFmpeg exits with 1 after writing", Ending::FfmpegFails},
    {"FFmpeg writes nothing", Ending::FfmpegWritesNothing},
    {"MEncoder exits with 1 after writing", Ending::MencoderFails},
    {"FFmpeg cannot start", Ending::FfmpegCannotStart},
    {"Stop while MEncoder runs", Ending::StopInMencoder},
    {"Stop while FFmpeg runs", Ending::StopInFfmpeg},
    {"Stop while the prober hangs", Ending::StopInProber},
};

bool IsStop(Ending how)
{
    return how == Ending::StopInMencoder || how == Ending::StopInFfmpeg || how == Ending::StopInProber;
}

// What the log must read at the end.
QStringList ExpectedLog(Kind kind, Ending how, const QString& output)
{
    const QStringList started = LinesBeforeLastStage(kind) + QStringList{LastStageLine(kind)};
    const QString outputLine = (ToMp3(kind) ? "Output audio file: " : "Output video file: ") + output;
    switch (how) {
    case Ending::Success: return started + QStringList{outputLine};
    case Ending::FfmpegFails:
    case Ending::FfmpegWritesNothing: return started + QStringList{"Can't create output file."};
    case Ending::MencoderFails: return {"Start convert video ...", "Can't create output file."};
    case Ending::FfmpegCannotStart: return started;
    case Ending::StopInMencoder: return {"Start convert video ...", "Stopped.", ""};
    case Ending::StopInFfmpeg: return started + QStringList{"Stopped.", ""};
    case Ending::StopInProber:
        // The prober answers before FFmpeg starts, with the form that fits the source.
        return LinesBeforeLastStage(kind) + QStringList{"Stopped.", ""};
    }
    return {};
}

// The moment a Stop finds the job in the stage it is meant to stop: the stage's tool has
// reported its id, and what it writes is there to be deleted.
bool ReadyToStop(const JobBench& bench, Ending how, const QString& output)
{
    const auto ran = [&](const char* tool) { return test::PidFromFile(bench.PidFile(tool)) > 0; };
    switch (how) {
    case Ending::StopInMencoder: return ran("mencoder") && !test::EntriesBelow(bench.Temp.path()).isEmpty();
    case Ending::StopInFfmpeg: return ran("ffmpeg") && QFile::exists(output);
    case Ending::StopInProber: return ran("clipora-probe");
    default: return false;
    }
}

void SetPlans(const JobBench& bench, Ending how)
{
    const QString pid = "pid ";
    const auto plan = [&](const QString& tool, const QString& rest) {
        bench.Tools.SetPlan(tool, pid + bench.PidFile(tool) + "\n" + rest);
    };
    plan("mencoder", how == Ending::MencoderFails    ? "output 100\nexit 1\n"
                     : how == Ending::StopInMencoder ? "output 100\nsleep 60000\n"
                                                     : "output 100\n");
    plan("ffmpeg", how == Ending::FfmpegFails           ? "output 100\nexit 1\n"
                   : how == Ending::FfmpegWritesNothing ? "exit 0\n"
                   : how == Ending::StopInFfmpeg        ? "output 100\nsleep 60000\n"
                                                        : "output 100\n");
    // A prober that cannot say: the job goes on with the form for a picture and sound.
    plan("clipora-probe", how == Ending::StopInProber ? "sleep 60000\n" : "exit 2\n");
    if (how == Ending::FfmpegCannotStart && !QFile::remove(bench.Tools.Path() + "ffmpeg"))
        ADD_FAILURE() << "cannot take FFmpeg away";
}

TEST(ConversionJobTest, EachKindOfJobEndsEachWayWithItsLogAndLeavesNoFileOrProcessOfItsOwn)
{
    for (const KindCase& kind : Kinds) {
        for (const EndingCase& ending : Endings) {
            if ((ending.How == Ending::MencoderFails || ending.How == Ending::StopInMencoder) &&
                !ThroughMencoder(kind.What))
                continue;
            SCOPED_TRACE(std::string(kind.Name) + ", " + ending.Name);
            JobBench bench;
            const QString input = test::WriteTestFile(bench.Inputs.path() + "/" + kind.InputName, "the user's video");
            const QString mine = test::WriteTestFile(bench.OutFolder() + "mine.mp4", "the user's own file");
            const auto inputsBefore = test::FolderChecksums(bench.Inputs.path());
            const auto outputBefore = test::FolderChecksums(bench.Output.path());
            const QString output = bench.OutFolder() + kind.OutputName;
            SetPlans(bench, ending.How);

            ASSERT_TRUE(bench.Start(input, kind.Mp3));
            // Whatever the job's first stage meets, it ends the job from the event loop, never inside
            // Start.
            ASSERT_FALSE(bench.Ended());
            EXPECT_FALSE(bench.Start(input, kind.Mp3)) << "a second job started beside the first";
            if (IsStop(ending.How)) {
                ASSERT_TRUE(test::RunUntil([&] { return bench.Ended() || ReadyToStop(bench, ending.How, output); }))
                    << bench.Left();
                ASSERT_FALSE(bench.Ended()) << "the job ended before the stage to stop: " << bench.Left();
                EXPECT_TRUE(bench.Job->Running());
                QElapsedTimer sinceStop;
                sinceStop.start();
                bench.Job->Stop();
                EXPECT_TRUE(test::RunUntil([&] { return bench.Ended() && bench.NothingRuns(); }, 1000))
                    << "the job or a process of it outlived the stop by a second: " << bench.Left();
                EXPECT_LT(sinceStop.elapsed(), 1000);
            } else {
                ASSERT_TRUE(test::RunUntil([&] { return bench.Ended(); })) << bench.Left();
                // A tool that ended on its own (the prober that could not say, say) is collected by
                // the program's reaper, which a loaded machine may let wait.
                EXPECT_TRUE(test::RunUntil([&] { return bench.NothingRuns(); })) << bench.Left();
            }

            // What the job left to delete on the output folder is deleted beside it.
            ASSERT_TRUE(bench.Job->Environment().Volume->Settle(10s));
            const JobOutcome outcome = ending.How == Ending::Success ? JobOutcome::Converted
                                       : IsStop(ending.How)          ? JobOutcome::Stopped
                                                                     : JobOutcome::Failed;
            const QString reported = ending.How == Ending::Success ? output : QString();
            ASSERT_EQ(bench.Record.Ends.size(), 1) << bench.Left();
            EXPECT_EQ(bench.Record.Ends.first().first, outcome);
            EXPECT_EQ(bench.Record.Ends.first().second, reported);
            EXPECT_FALSE(bench.Job->Running());
            EXPECT_EQ(bench.Record.Log.Lines, ExpectedLog(kind.What, ending.How, output)) << bench.Left();
            EXPECT_EQ(bench.Record.Messages, ending.How == Ending::FfmpegCannotStart
                                                 ? QStringList{"Can't start convert process."}
                                                 : QStringList{});
            EXPECT_EQ(bench.Record.Errors, QStringList{});

            // Files: the output only after a success, nothing in the temporary folder, and the
            // user's files as they were.
            QStringList outputs{"mine.mp4"};
            if (ending.How == Ending::Success)
                outputs = QStringList{kind.OutputName, "mine.mp4"};
            outputs.sort();
            EXPECT_EQ(test::EntriesBelow(bench.Output.path()), outputs);
            EXPECT_EQ(test::EntriesBelow(bench.Temp.path()), QStringList{}) << "an intermediate file stayed";
            auto outputAfter = test::FolderChecksums(bench.Output.path());
            outputAfter.remove(kind.OutputName);
            EXPECT_EQ(outputAfter, outputBefore) << "the user's file in the output folder changed";
            EXPECT_EQ(test::FolderChecksums(bench.Inputs.path()), inputsBefore) << "the input changed";
            EXPECT_EQ(test::ReadAll(mine), "the user's own file");

            // The tools that had no turn never ran.
            if (!ThroughMencoder(kind.What)) {
                EXPECT_EQ(test::PidFromFile(bench.PidFile("mencoder")), 0);
            }
            if (ending.How == Ending::MencoderFails || ending.How == Ending::StopInMencoder ||
                (ending.How == Ending::StopInProber && ToMp3(kind.What))) {
                EXPECT_EQ(test::PidFromFile(bench.PidFile("ffmpeg")), 0) << "FFmpeg ran after the job's end";
            }

            // An ended job is ended: a late Stop neither logs nor ends it again.
            const QStringList log = bench.Record.Log.Lines;
            bench.Job->Stop();
            test::RunFor(0);
            EXPECT_EQ(bench.Record.Log.Lines, log);
            EXPECT_EQ(bench.Record.Ends.size(), 1);
        }
    }
}

// The captured FFmpeg run, cut into the pieces it printed: the banner with the input's
// description up to the first progress report, then each progress report.
QList<QByteArray> CapturedFfmpegPieces()
{
    const QByteArray capture = test::ReadAll(QStringLiteral(CLIPORA_TEST_DATA) + "ffmpeg-5.1-psp-output.txt");
    QList<QByteArray> pieces;
    QByteArray banner;
    for (const QByteArray& part : capture.split('\r')) {
        if (part.contains("size=") && part.contains("time=")) {
            // The banner ends with the first report's line start.
            pieces << (pieces.isEmpty() ? banner + part + "\r" : part + "\r");
        } else if (pieces.isEmpty()) {
            banner += part;
        }
    }
    return pieces;
}

QList<QByteArray> CapturedMencoderPieces()
{
    const QByteArray capture = test::ReadAll(QStringLiteral(CLIPORA_TEST_DATA) + "mencoder-1.5-output.txt");
    QList<QByteArray> pieces;
    for (const QByteArray& part : capture.split('\r')) {
        if (part.contains("Pos:") && part.contains("%)"))
            pieces << part.mid(part.indexOf("Pos:")) + "\r";
    }
    return pieces;
}

// A step of a stage: the clock moves to `at` after the stage's start, then the converter prints
// `piece`, and the log's last line must read `line`.
struct ProgressStep {
    std::chrono::seconds At;
    QByteArray Piece;
    QString Line;
    int Percent;
};

// Runs `steps` against the converter `tool` of a job that `bench` has started: each piece waits for
// a gate file the test creates once it has moved the clock.
void RunProgressSteps(JobBench& bench, const std::chrono::steady_clock::time_point start,
                      const std::vector<ProgressStep>& steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        bench.Now = start + steps[i].At;
        test::WriteTestFile(bench.Report(QString("gate%1").arg(i)));
        const QStringList& log = bench.Record.Log.Lines;
        EXPECT_TRUE(test::RunUntil([&] { return !log.isEmpty() && log.last() == steps[i].Line; }, 20000))
            << "expected \"" << steps[i].Line.toStdString() << "\", log: " << log.join(" | ").toStdString();
        ASSERT_FALSE(bench.Record.Percents.isEmpty());
        EXPECT_EQ(bench.Record.Percents.last(), steps[i].Percent);
    }
}

// The converter's plan for `steps`: each piece behind its gate, then the output and the end.
QString GatedPlan(const JobBench& bench, const QString& tool, const std::vector<ProgressStep>& steps)
{
    QString plan = "pid " + bench.PidFile(tool) + "\n";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const QString piece = bench.Report(QString("%1.piece%2").arg(tool).arg(i));
        test::WriteTestFile(piece, steps[i].Piece);
        plan += "wait-file " + bench.Report(QString("gate%1").arg(i)) + "\ncat " + piece + "\n";
    }
    return plan + "wait-file " + bench.Report("gate-end") + "\noutput 100\n";
}

TEST(ConversionJobProgress, FfmpegsLineGetsTheShareOfTheProbedLengthAndTheTimeLeftAsTheClockMoves)
{
    JobBench bench(true);
    const QList<QByteArray> pieces = CapturedFfmpegPieces();
    ASSERT_EQ(pieces.size(), 5);
    // The captured run converted 15.12 s; the prober says so.
    bench.Tools.SetPlan("clipora-probe", "pid " + bench.PidFile("clipora-probe") + "\n" +
                                       R"(out {"streams": [{"codec_type": "video", "disposition": {"attached_pic": 0}},)"
                                       R"( {"codec_type": "audio", "disposition": {"attached_pic": 0}}],)"
                                       R"( "format": {"duration": "15.120000"}}\n)" "\n");
    // 0.55 s of 15.12 at once; 5.20 s after 1 s (no time left before two seconds); 8.76 s after
    // 3 s: 3 * (15.12 - 8.76) / 8.76 = 2.18, so 0:03; 12.88 s after 30000 s: 5217.4 s left, shown
    // from one hour up as h:mm:ss.
    const std::vector<ProgressStep> steps = {
        {0s, pieces[0], "Converting video format 0kb (3%)", 3},
        {1s, pieces[1], "Converting video format 256kb (34%)", 34},
        {3s, pieces[2], "Converting video format 512kb (57%, 0:03 left)", 57},
        {30000s, pieces[3], "Converting video format 1024kb (85%, 1:26:58 left)", 85},
    };
    bench.Tools.SetPlan("ffmpeg", GatedPlan(bench, "ffmpeg", steps));
    const QString input = test::WriteTestFile(bench.Inputs.path() + "/clip.avi");
    const auto start = bench.Now;
    ASSERT_TRUE(bench.Start(input, false));
    // FFmpeg starts once the prober has answered, and its stage knows the length from the start.
    ASSERT_TRUE(test::RunUntil([&] { return !bench.Record.Log.Lines.isEmpty(); })) << bench.Left();
    EXPECT_DOUBLE_EQ(StageSeconds(*bench.Job), 15.12);
    EXPECT_EQ(bench.Record.Log.Lines, QStringList{"Start convert video ..."});

    RunProgressSteps(bench, start, steps);
    test::WriteTestFile(bench.Report("gate-end"));
    ASSERT_TRUE(test::RunUntil([&] { return bench.Ended(); })) << bench.Left();
    EXPECT_EQ(bench.Record.Log.Lines, (QStringList{"Converting video format (100%)",
                                             "Output video file: " + bench.OutFolder() + "clip.mp4"}));
}

TEST(ConversionJobProgress, WithoutAKnownLengthFfmpegsLineIsTheSizeAlone)
{
    JobBench bench(true);
    const QList<QByteArray> pieces = CapturedFfmpegPieces();
    ASSERT_EQ(pieces.size(), 5);
    // The prober fails: nothing is known of the length.
    bench.Tools.SetPlan("clipora-probe", "pid " + bench.PidFile("clipora-probe") + "\nexit 1\n");
    const std::vector<ProgressStep> steps = {
        {1s, pieces[1], "Converting video format 256kb", -1},
        {30s, pieces[3], "Converting video format 1024kb", -1},
    };
    bench.Tools.SetPlan("ffmpeg", GatedPlan(bench, "ffmpeg", steps));
    const QString input = test::WriteTestFile(bench.Inputs.path() + "/clip.avi");
    const auto start = bench.Now;
    ASSERT_TRUE(bench.Start(input, false));
    ASSERT_TRUE(test::RunUntil([&] { return Converting(*bench.Job) != nullptr; })) << bench.Left();
    RunProgressSteps(bench, start, steps);
    test::WriteTestFile(bench.Report("gate-end"));
    ASSERT_TRUE(test::RunUntil([&] { return bench.Ended(); })) << bench.Left();
}

TEST(ConversionJobProgress, MencodersPercentGetsTheTimeLeftAsTheClockMoves)
{
    JobBench bench(true);
    const QList<QByteArray> pieces = CapturedMencoderPieces();
    ASSERT_GE(pieces.size(), 41);
    ASSERT_TRUE(pieces[0].contains("( 5%)") && pieces[25].contains("(10%)") && pieces[40].contains("(14%)"));
    // 5% after 1 s: too early for a time; 10% after 4 s: 36 s left; 14% after 1000 s:
    // 1000 * 0.86 / 0.14 = 6142.9 s left, 1:42:23.
    const std::vector<ProgressStep> steps = {
        {1s, pieces[0], "Converting flash video format ( 5%)", 5},
        {4s, pieces[25], "Converting flash video format (10%, 0:36 left)", 10},
        {1000s, pieces[40], "Converting flash video format (14%, 1:42:23 left)", 14},
    };
    bench.Tools.SetPlan("mencoder", GatedPlan(bench, "mencoder", steps));
    bench.Tools.SetPlan("ffmpeg", "output 100\n");
    bench.Tools.SetPlan("clipora-probe", "exit 1\n");
    const QString input = test::WriteTestFile(bench.Inputs.path() + "/clip.flv");
    const auto start = bench.Now;
    ASSERT_TRUE(bench.Start(input, false));
    ASSERT_TRUE(test::RunUntil([&] { return test::PidFromFile(bench.PidFile("mencoder")) > 0; })) << bench.Left();
    RunProgressSteps(bench, start, steps);
    test::WriteTestFile(bench.Report("gate-end"));
    ASSERT_TRUE(test::RunUntil([&] { return bench.Ended(); })) << bench.Left();
    EXPECT_EQ(bench.Record.Log.Lines.first(), "Converting flash video format (100%)") << bench.Left();
    EXPECT_EQ(bench.Record.Log.Lines.last(), "Output video file: " + bench.OutFolder() + "clip.mp4");
}

// A Flash job's intermediate AVI lies in a folder of the job's own (mkdtemp, mode 0700), not under a
// predictable name in the shared temporary folder where others could read it or plant a link; the
// folder goes with the job.
TEST(ConversionJobFaults, TheIntermediateAviLiesInAFolderOfTheJobsOwnThatOnlyTheUserReads)
{
    JobBench bench;
    bench.Tools.SetPlan("mencoder", "pid " + bench.PidFile("mencoder") + "\noutput 100\nsleep 60000\n");
    const QString input = test::WriteTestFile(bench.Inputs.path() + "/clip.flv");
    ASSERT_TRUE(bench.Start(input, false));
    ASSERT_TRUE(test::RunUntil([&] {
        const QStringList entries = test::EntriesBelow(bench.Temp.path());
        return bench.Ended() || (test::PidFromFile(bench.PidFile("mencoder")) > 0 && !entries.isEmpty() &&
                                 entries.last().endsWith("clip.avi"));
    })) << bench.Left();
    ASSERT_FALSE(bench.Ended()) << bench.Left();
    const QStringList entries = test::EntriesBelow(bench.Temp.path());
    ASSERT_EQ(entries.size(), 2) << bench.Left();
    const QFileInfo folder(bench.Temp.path() + "/" + entries.first());
    EXPECT_TRUE(folder.isDir()) << bench.Left();
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                      QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
              QFileDevice::Permissions{});
    EXPECT_EQ(entries.at(1), entries.first() + "/clip.avi");
    bench.Job->Stop();
    EXPECT_EQ(test::EntriesBelow(bench.Temp.path()), QStringList{});
}

// The output name is taken (created new-only) the moment it is chosen, before the converter
// starts: a file another program makes at that name meanwhile is neither overwritten nor, when the
// stage fails, deleted; the job's own name goes when no output comes of it.
TEST(ConversionJobFaults, TheOutputNameIsTakenBeforeTheConverterStarts)
{
    JobBench bench;
    const QString output = bench.OutFolder() + "clip.mp4";
    bench.Tools.SetPlan("clipora-probe", "exit 2\n");
    bench.Tools.SetPlan("ffmpeg", "pid " + bench.PidFile("ffmpeg") + "\nwait-file " + bench.Report("go") +
                                      "\nexit 1\n");
    const QString input = test::WriteTestFile(bench.Inputs.path() + "/clip.avi");
    ASSERT_TRUE(bench.Start(input, false));
    ASSERT_TRUE(test::RunUntil([&] { return bench.Ended() || test::PidFromFile(bench.PidFile("ffmpeg")) > 0; }))
        << bench.Left();
    EXPECT_TRUE(QFile::exists(output)) << "FFmpeg runs and the name it writes is still free for anyone";
    QFile taken(output);
    EXPECT_FALSE(taken.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << "another program could take the name";
    test::WriteTestFile(bench.Report("go"));
    ASSERT_TRUE(test::RunUntil([&] { return bench.Ended(); })) << bench.Left();
    ASSERT_TRUE(bench.Job->Environment().Volume->Settle(10s));
    EXPECT_FALSE(QFile::exists(output)) << "the failed stage left its reserved name behind";
}

}  // namespace
}  // namespace clipora

namespace clipora {
namespace {

// A process of another program that has been given `pid`, the number of a child this test's job
// once ran and has reaped; it leads a group of that number, as a shell or an editor would. 0 where
// the number cannot be had (ns_last_pid not writable, or another process took it first).
pid_t StandInWithNumber(pid_t pid)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QFile last("/proc/sys/kernel/ns_last_pid");
        if (!last.open(QIODevice::WriteOnly))
            return 0;
        last.write(QByteArray::number(pid - 1));
        last.close();
        const pid_t child = ::fork();
        if (child == 0) {
            // It must not outlive the test, however the test ends.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::setpgid(0, 0);
            for (;;)
                ::pause();
        }
        if (child == pid)
            return child;
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    return 0;
}

// A job's converter number is its own only until the child is reaped: a later job that is stopped
// before any converter of its own has started signals nothing, even when another program's group
// now has that number.
TEST(ConversionJobFaults, AStoppedJobNeverSignalsTheNumberOfAnEarlierJobsConverter)
{
    JobBench bench;
    bench.Tools.SetPlan("clipora-probe", "exit 2\n");
    bench.Tools.SetPlan("ffmpeg", "pid " + bench.PidFile("ffmpeg") + "\noutput 100\n");
    ASSERT_TRUE(bench.Start(test::WriteTestFile(bench.Inputs.path() + "/first.avi"), false));
    ASSERT_TRUE(test::RunUntil([&] { return bench.Ended() && bench.NothingRuns(); })) << bench.Left();
    ASSERT_EQ(bench.Record.Ends.last().first, JobOutcome::Converted) << bench.Left();
    const pid_t old = test::PidFromFile(bench.PidFile("ffmpeg"));
    ASSERT_GT(old, 1);

    const pid_t standIn = StandInWithNumber(old);
    if (standIn == 0)
        GTEST_SKIP() << "the number " << old << " cannot be given to a process here (ns_last_pid needs root)";
    const std::unique_ptr<void, std::function<void(void*)>> endStandIn(reinterpret_cast<void*>(1), [standIn](void*) {
        ::kill(standIn, SIGKILL);
        ::waitpid(standIn, nullptr, 0);
    });
    // The second job: an MP3, whose prober hangs, so no converter of its own has started yet.
    bench.Tools.SetPlan("clipora-probe", "pid " + bench.PidFile("clipora-probe") + "\nsleep 60000\n");
    ASSERT_TRUE(bench.Start(test::WriteTestFile(bench.Inputs.path() + "/second.avi"), true));
    const auto secondEnded = [&] { return bench.Record.Ends.size() > 1; };
    ASSERT_TRUE(test::RunUntil([&] { return secondEnded() || test::PidFromFile(bench.PidFile("clipora-probe")) > 0; }));
    ASSERT_FALSE(secondEnded()) << bench.Left();
    bench.Job->Stop();

    int status = 0;
    const pid_t seen = ::waitpid(standIn, &status, WNOHANG);
    EXPECT_EQ(seen, 0) << "the other program's process was ended by the stopped job";
    EXPECT_EQ(bench.Record.Ends.last().first, JobOutcome::Stopped);
}

}  // namespace
}  // namespace clipora

namespace clipora {
namespace {

// MEncoder prints its last progress right before it exits. Whenever its exit is seen, that line
// has been read first: the log keeps the flash line, marked done, in every one of many runs (the
// end once was handled between a tick's empty read and the exit, and lost the line, in long runs
// on a loaded machine).
TEST(ConversionJobFaults, AStagesEndIsHandledOnlyAfterAllItPrintedWasRead)
{
    JobBench bench;
    bench.Tools.SetPlan("clipora-probe", "exit 2\n");
    bench.Tools.SetPlan("mencoder", "output 100\nout Pos: 1.0s 25f (100%) \\r\n");
    bench.Tools.SetPlan("ffmpeg", "out size=       1kB time=00:00:01.00\\r\noutput 100\n");
    constexpr int Runs = 40;
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE(run);
        bench.Record.Clear();
        const QString input = test::WriteTestFile(bench.Inputs.path() + QStringLiteral("/clip%1.flv").arg(run));
        ASSERT_TRUE(bench.Start(input, false));
        ASSERT_TRUE(test::RunUntil([&] { return bench.Ended(); })) << bench.Left();
        const QStringList expected = {"Converting flash video format (100%)", "Converting video format (100%)",
                                      "Output video file: " + bench.OutFolder() + QStringLiteral("clip%1.mp4").arg(run)};
        ASSERT_EQ(bench.Record.Log.Lines, expected) << bench.Left();
    }
}

// What a stage hands on arrives from the event loop; a stage that ended before it was delivered
// delivers nothing, not even to the stage of the next job begun meanwhile. Without a prober the MP3
// job's prober stage takes its empty answer from the event loop and ends at once; the job is
// stopped, with that end still on its way, and a PSP job started before it is delivered.
TEST(ConversionJobFaults, AnEndedStagesResultNeverReachesTheStageBegunAfterIt)
{
    JobBench bench;
    ASSERT_TRUE(QFile::remove(bench.Tools.Path() + "clipora-probe"));
    ASSERT_TRUE(QFile::remove(bench.Tools.Path() + "ffprobe"));
    bench.Tools.SetPlan("ffmpeg", "args " + bench.Report("ffmpeg.args") + "\noutput 100\n");
    const QString input = test::WriteTestFile(bench.Inputs.path() + "/clip.avi");
    ASSERT_TRUE(bench.Start(input, true));
    // One pass over what was posted: the prober's answer, whose end of the stage is posted in turn
    // and waits for the next pass.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(bench.Record.Ends.empty());
    bench.Job->Stop();
    ASSERT_TRUE(bench.Start(input, false));
    ASSERT_TRUE(test::RunUntil([&] { return bench.Record.Ends.size() == 2; })) << bench.Left();

    EXPECT_EQ(bench.Record.Ends.at(0).first, JobOutcome::Stopped);
    EXPECT_EQ(bench.Record.Ends.at(1).first, JobOutcome::Converted);
    EXPECT_EQ(bench.Record.Log.Lines, (QStringList{"Stopped.", "", "Start convert video ...",
                                             "Output video file: " + bench.OutFolder() + "clip.mp4"}))
        << bench.Left();
    EXPECT_FALSE(test::ReadAll(bench.Report("ffmpeg.args")).contains(".mp3"));
}

// Ends the job with `end` the moment the end of the stage under way is about to be delivered to it:
// the stage has ended, and its result is on its way from the event loop.
class EndBeforeDelivery : public QObject {
public:
    EndBeforeDelivery(ConversionJob& job, StageKind kind, std::function<void()> end)
        : Job(job), Kind(kind), End(std::move(end))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EndBeforeDelivery() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool Ended = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const Stage* stage = Job.CurrentStage();
        if (Ended || event->type() != QEvent::MetaCall || watched != stage || stage->Kind() != Kind ||
            !stage->IsOver())
            return false;
        Ended = true;
        // The end is not delivered: the stage goes with the job's end, as it does when the end comes
        // first.
        End();
        return true;
    }

private:
    ConversionJob& Job;
    const StageKind Kind;
    const std::function<void()> End;
};

// A Stop (or the program's end from outside) that comes after the converter has made its output,
// but before its stage's end has reached the job, still finds that output: it is deleted, as any
// output of a job that did not convert.
TEST(ConversionJobFaults, AStopJustAfterTheConverterEndedDeletesTheOutputItMade)
{
    for (const bool shutdown : {false, true}) {
        SCOPED_TRACE(shutdown ? "the program's end" : "Stop");
        JobBench bench;
        bench.Tools.SetPlan("clipora-probe", "exit 2\n");
        bench.Tools.SetPlan("ffmpeg", "output 100\n");
        EndBeforeDelivery ender(*bench.Job, StageKind::PspVideo, [&] {
            if (shutdown)
                bench.Job->EndForShutdown();
            else
                bench.Job->Stop();
        });
        ASSERT_TRUE(bench.Start(test::WriteTestFile(bench.Inputs.path() + "/clip.avi"), false));
        ASSERT_TRUE(test::RunUntil([&] { return bench.Ended(); })) << bench.Left();
        ASSERT_TRUE(ender.Ended) << "the stage's end was delivered first; " << bench.Left();
        EXPECT_EQ(bench.Record.Ends.last().first, shutdown ? JobOutcome::Failed : JobOutcome::Stopped);
        // Deleted through the door, whenever the output volume answers.
        EXPECT_TRUE(test::RunUntil([&] { return test::EntriesBelow(bench.Output.path()).isEmpty(); })) << bench.Left();
        EXPECT_TRUE(test::EntriesBelow(bench.Temp.path()).isEmpty()) << bench.Left();
    }
}

// What a listing says and hands on, with a fake yt-dlp that lists as the real one prints: a list
// cut at the limit whether or not the site tells its length, and a list with nothing in it.
TEST(ConversionJobListing, AListIsCutAtTheLimitAndSaysSoAndAnEmptyOneFails)
{
    const auto entry = [](int n) {
        return QStringLiteral("out [clipora-entry] {\"_type\": \"url\", \"url\": \"https://site.example/v/%1\", "
                              "\"id\": \"v%1\", \"title\": \"Video %1\"}\\n\n")
            .arg(n);
    };
    const auto playlist = [](const QString& fields) { return "out [clipora-playlist] {" + fields + "}\\n\n"; };
    struct Case {
        const char* Name;
        QString Plan;
        QStringList Lines;
        int Entries;   // handed on; 0: the job failed
    };
    const std::vector<Case> cases = {
        {"length untold, cut", entry(1) + entry(2) + entry(3) + playlist("\"title\": \"Feed\""),
         {"Playlist: Feed, more than 2 videos.", "The playlist holds more than 2 videos; the first 2 are converted."}, 2},
        {"length told, cut", entry(1) + entry(2) + entry(3) + playlist("\"title\": \"Feed\", \"playlist_count\": 480"),
         {"Playlist: Feed, 480 videos.", "The playlist holds 480 videos; the first 2 are converted."}, 2},
        {"within the limit", entry(1) + entry(2) + playlist("\"title\": \"Feed\", \"playlist_count\": 2"),
         {"Playlist: Feed, 2 videos."}, 2},
        {"one, untitled", entry(1) + playlist("\"playlist_count\": 1"),
         {"Playlist: https://site.example/list, 1 video."}, 1},
        {"empty", playlist("\"title\": \"Feed\", \"playlist_count\": 0"), {"Playlist: Feed, 0 videos."}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        JobBench bench;
        bench.Tools.AddFakeTool("yt-dlp");
        bench.Tools.SetPlan("yt-dlp", c.Plan);
        std::optional<PlaylistListing> listed;
        QObject::connect(bench.Job.get(), &ConversionJob::Listed, [&](const PlaylistListing& listing) { listed = listing; });
        JobRequest request;
        request.PageInput = true;
        request.Input = "https://site.example/list";
        // As an entry of a list itself, the page goes to yt-dlp without a page fetch first.
        request.Entry = ListedEntry{request.Input, "", ""};
        request.Folder = bench.OutFolder();
        request.PlaylistLimit = 2;
        ASSERT_TRUE(bench.Job->Start(request));
        ASSERT_TRUE(test::RunUntil([&] { return bench.Ended(); })) << bench.Left();

        QStringList expected = QStringList{"Downloading with yt-dlp ..."} + c.Lines + QStringList{QString()};
        EXPECT_EQ(bench.Record.Log.Lines, expected);
        ASSERT_EQ(bench.Record.Ends.size(), 1);
        EXPECT_EQ(bench.Record.Ends[0].first, c.Entries > 0 ? JobOutcome::Listed : JobOutcome::Failed);
        EXPECT_EQ(listed.has_value(), c.Entries > 0);
        if (listed) {
            ASSERT_EQ(static_cast<int>(listed->Entries.size()), c.Entries);
            EXPECT_EQ(listed->Entries.back().Address, QStringLiteral("https://site.example/v/%1").arg(c.Entries));
            EXPECT_EQ(listed->Entries.back().Id, QStringLiteral("v%1").arg(c.Entries));
        }
        EXPECT_TRUE(bench.NothingRuns()) << bench.Left();
        EXPECT_EQ(test::EntriesBelow(bench.Output.path()), QStringList{});
    }
}

}  // namespace
}  // namespace clipora
