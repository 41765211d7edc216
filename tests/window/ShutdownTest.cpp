// The program ended from outside in the middle of a job, as a logout, `kill` or Ctrl+C end it:
// the real window runs in a process of its own (window_host) with the fake converters, and the
// test sends the signal. A converter never goes on alone, no half-written file stays behind, the
// user's files stay as they were and the settings are written.
#include "support/FormTestAccess.h"
#include "support/ScopedTemporaryFolder.h"
#include "support/TestFiles.h"
#include "support/ToolFolder.h"

#include "process/ChildSpawn.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace clipora {
namespace {

using test::ToolFolder;

enum class Stage { DirectFfmpeg, Mencoder, PspAfterMencoder };

struct Ending {
    const char* Case;
    int Signal;
    Stage During;
};

void PrintTo(const Ending& e, std::ostream* out)
{
    *out << e.Case;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// The name of the file the stage under way writes: MEncoder's intermediate AVI, else FFmpeg's MP4.
QString StageOutputName(Stage stage)
{
    return stage == Stage::Mencoder ? "clip.avi" : "clip.mp4";
}

// Polls `done` every 10 ms for up to 30 s.
template <typename Predicate>
bool WaitFor(Predicate done)
{
    for (int i = 0; i < 3000; ++i) {
        if (done())
            return true;
        ::usleep(10000);
    }
    return done();
}

class ShutdownTest : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override
    {
        // Orphaned converters come to this process, so the test sees whether they are gone.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        Input = test::WriteTestFile(Inputs.path() + (GetParam().During == Stage::DirectFfmpeg ? "/clip.avi" : "/clip.flv"),
                                    "the user's own video");
        test::WriteTestFile(Output.path() + "/notes.txt", "kept by the user");
        const QString running = "pid " + PidFile() + "\noutput 100\nsleep 60000\n";
        const bool ffmpegRuns = GetParam().During != Stage::Mencoder;
        Tools.SetPlan("mencoder", ffmpegRuns ? "output 100\n" : running);
        Tools.SetPlan("ffmpeg", ffmpegRuns ? running : "output 100\n");
    }

    void TearDown() override
    {
        if (Host > 0) {
            ::kill(Host, SIGKILL);
            ::waitpid(Host, nullptr, 0);
        }
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }

    QString PidFile() const { return Reports.path() + "/converter.pid"; }

    // Whether the stage under way has its output file, wherever below the output or the
    // temporary folder the job keeps it.
    bool StageOutputThere() const
    {
        const QString name = StageOutputName(GetParam().During);
        for (const QString& entry : test::EntriesBelow(Output.path()) + test::EntriesBelow(Temp.path())) {
            if (entry == name || entry.endsWith("/" + name))
                return true;
        }
        return false;
    }

    // Starts the window in its own process and waits until its converter runs; gives the
    // converter's pid. The converter says its pid before it writes anything.
    pid_t StartHostWithRunningConverter()
    {
        test::ScopedTemporaryFolder temporary(Temp.path());
        // Qt makes its runtime folder in the temporary folder when it is given none.
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path()));
        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        Host = SpawnChild({CLIPORA_WINDOW_HOST, Tools.Path(), Input, Output.path()}, devNull, devNull, devNull);
        ::close(devNull);
        if (oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
        if (Host <= 0 || !WaitFor([&] { return QFile::exists(PidFile()); }))
            return -1;
        return test::ReadAll(PidFile()).toInt();
    }

    // The host's wait status once it has ended, or -1.
    int WaitForHost()
    {
        int status = -1;
        if (!WaitFor([&] { return ::waitpid(Host, &status, WNOHANG) == Host; }))
            return -1;
        Host = -1;
        return status;
    }

    static bool Gone(pid_t pid)
    {
        return WaitFor([pid] {
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            return ::kill(pid, 0) == -1 && errno == ESRCH;
        });
    }

    ToolFolder Tools;
    QTemporaryDir Inputs;
    QTemporaryDir Output;
    QTemporaryDir Temp;
    QTemporaryDir Reports;
    QTemporaryDir Runtime;
    QString Input;
    pid_t Host = -1;
};

TEST_P(ShutdownTest, AJobUnderWayEndsAsAFailedOneAndTheSettingsAreWritten)
{
    const Ending& e = GetParam();
    const pid_t converter = StartHostWithRunningConverter();
    ASSERT_GT(converter, 0) << "the job never started its converter";
    // The stage's output is there, half written, when the signal comes.
    ASSERT_TRUE(WaitFor([&] { return StageOutputThere(); }))
        << "no " << StageOutputName(e.During).toStdString() << " below " << Output.path().toStdString() << " or "
        << Temp.path().toStdString();

    ASSERT_EQ(::kill(Host, e.Signal), 0);
    const int status = WaitForHost();
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == e.Signal) << "wait status " << status;

    EXPECT_TRUE(Gone(converter)) << "the converter went on alone";
    EXPECT_EQ(Entries(Output.path()), QStringList{"notes.txt"});
    EXPECT_EQ(Entries(Temp.path()), QStringList{});
    EXPECT_EQ(test::ReadAll(Input), "the user's own video");
    const QString settings = QString::fromUtf8(test::ReadAll(Tools.Path() + "Clipora.ini"));
    EXPECT_TRUE(settings.contains("folder=" + Output.path())) << settings.toStdString();
    EXPECT_TRUE(settings.contains("input=0")) << settings.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ShutdownTest,
    ::testing::Values(Ending{"SIGTERM_during_a_direct_FFmpeg_job", SIGTERM, Stage::DirectFfmpeg},
                      Ending{"SIGTERM_during_MEncoder", SIGTERM, Stage::Mencoder},
                      Ending{"SIGTERM_during_the_PSP_stage_after_MEncoder", SIGTERM, Stage::PspAfterMencoder},
                      Ending{"SIGINT_during_a_direct_FFmpeg_job", SIGINT, Stage::DirectFfmpeg},
                      Ending{"SIGHUP_during_the_PSP_stage_after_MEncoder", SIGHUP, Stage::PspAfterMencoder}),
    [](const auto& info) { return std::string(info.param.Case); });

class KilledTest : public ShutdownTest {};

TEST_P(KilledTest, TheConverterEndsWithTheProgramWhenTheProgramCannotAct)
{
    const pid_t converter = StartHostWithRunningConverter();
    ASSERT_GT(converter, 0) << "the job never started its converter";
    ASSERT_EQ(::kill(Host, SIGKILL), 0);
    ASSERT_NE(WaitForHost(), -1);
    EXPECT_TRUE(Gone(converter)) << "the converter went on alone";
}

INSTANTIATE_TEST_SUITE_P(Kill, KilledTest,
                         ::testing::Values(Ending{"SIGKILL_during_MEncoder", SIGKILL, Stage::Mencoder},
                                           Ending{"SIGKILL_during_FFmpeg", SIGKILL, Stage::DirectFfmpeg}),
                         [](const auto& info) { return std::string(info.param.Case); });

}  // namespace
}  // namespace clipora
