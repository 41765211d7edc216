// A helper tool run beside the event loop: both streams and the exit code as they come, the limits,
// a stop at any moment, and what the tool leaves running in its group when it exits by itself
// (yt-dlp's FFmpeg, say) going with it.
#include "process/ToolRun.h"
#include "support/ChildRuns.h"
#include "support/EventLoop.h"
#include "support/EventLoopFixture.h"
#include "support/OwnedFd.h"
#include "support/ProcessChecks.h"
#include "support/ScratchFolder.h"
#include "support/SubreaperScope.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <sys/wait.h>

namespace clipora {
namespace {

using namespace std::chrono_literals;

class ToolRunTest : public test::EventLoopFixture {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(test::WaitUntil(test::NoChildLeft)) << "a tool of the test was never collected";
    }

    // Collects what the run reports.
    void Watch(ToolRun& run)
    {
        run.Stdout = [this](const QByteArray& bytes) { Out += bytes; };
        run.Stderr = [this](const QByteArray& bytes) { Err += bytes; };
        QObject::connect(&run, &ToolRun::Finished, [this](HelperToolResult r) {
            Result = r;
            ++Finishes;
        });
    }

    // Runs the event loop until the run reports its end, or a generous deadline passes.
    bool WaitForFinished() { return test::RunUntil([this] { return Finishes > 0; }); }

    std::string Plan(const std::string& plan)
    {
        const std::string path = Folder.File("tool.plan");
        test::WriteTestFile(path, plan);
        return path;
    }

    test::ScratchFolder Folder;
    QByteArray Out;
    QByteArray Err;
    std::optional<HelperToolResult> Result;
    int Finishes = 0;
};

TEST_F(ToolRunTest, BothStreamsAndTheExitCodeComeBack)
{
    ToolRun run;
    Watch(run);
    ASSERT_TRUE(run.Start(test::FakeCommand(Plan("out first \nerr problem\nout second\nexit 3\n")), {}));
    EXPECT_TRUE(run.Running());
    EXPECT_GT(run.ProcessId(), 0);
    ASSERT_TRUE(WaitForFinished()) << "the run never reported its end";
    EXPECT_EQ(Result->End, HelperToolEnd::Exited);
    EXPECT_EQ(Result->ExitCode, 3);
    EXPECT_EQ(Out, "first second");
    EXPECT_EQ(Err, "problem");
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(run.ProcessId(), 0);
    EXPECT_EQ(Finishes, 1);
}

TEST_F(ToolRunTest, ATrailOfTheToolInItsGroupEndsWhenTheToolHasExited)
{
    // As the subreaper, this process adopts the sleep once the shell is gone, so a sleep that
    // outlived the shell is seen here and cannot be mistaken for another process.
    test::SubreaperScope subreaper;
    ASSERT_TRUE(subreaper.Made);
    for (const int exitCode : {0, 7}) {
        SCOPED_TRACE(exitCode);
        Finishes = 0;
        const std::string pidFile = Folder.File("trail-" + std::to_string(exitCode) + ".pid");
        // The sleep holds neither of the tool's streams, so the run sees their end with the shell's.
        const QString script = QStringLiteral("sleep 600 >/dev/null 2>&1 & echo $! > \"$0\"; exit %1").arg(exitCode);
        ToolRun run;
        Watch(run);
        ASSERT_TRUE(run.Start({"/bin/sh", "-c", script, QString::fromStdString(pidFile)}, {}));

        ASSERT_TRUE(WaitForFinished()) << "the run never reported its end";
        EXPECT_EQ(Result->End, HelperToolEnd::Exited);
        EXPECT_EQ(Result->ExitCode, exitCode);
        EXPECT_FALSE(run.Running());

        // The shell wrote the pid before it exited, so the file is whole once the run has ended.
        const pid_t trail = test::PidFromFile(pidFile);
        ASSERT_GT(trail, 0) << "no pid from the shell";
        const int status = test::WaitForEnd(trail);
        ASSERT_NE(status, -1) << "the tool's own child outlived the run";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ended with status " << status;
    }
}

struct LimitCase {
    const char* Name;
    HelperToolLimits Limits;
    HelperToolEnd End;
};

void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ToolRunLimitTest : public ToolRunTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ToolRunLimitTest, ALimitEndsAToolThatHangsAndTheToolIsGoneSoonAfter)
{
    ToolRun run;
    Watch(run);
    ASSERT_TRUE(run.Start(test::FakeCommand(Plan("sleep 60000\n")), GetParam().Limits));
    const test::OwnedFd watch(test::OpenPidFd(run.ProcessId()));
    ASSERT_GE(watch.Get(), 0);
    ASSERT_TRUE(WaitForFinished()) << "the limit never ended the run";
    EXPECT_EQ(Result->End, GetParam().End);
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(run.ProcessId(), 0);
    EXPECT_TRUE(test::WaitUntil([&] { return test::Collected(watch.Get()); })) << "the tool was left running";
    EXPECT_EQ(Finishes, 1);
}

INSTANTIATE_TEST_SUITE_P(Limits, ToolRunLimitTest,
                         ::testing::Values(LimitCase{"Total", {200ms, {}}, HelperToolEnd::TimedOut},
                                           LimitCase{"Stall", {{}, 200ms}, HelperToolEnd::Stalled}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ToolRunTest, StopEndsTheToolAndItsGroupAtOnceWithoutAReport)
{
    test::SubreaperScope subreaper;
    ASSERT_TRUE(subreaper.Made);
    const std::string pidFile = Folder.File("grandchild.pid");
    ToolRun run;
    Watch(run);
    ASSERT_TRUE(run.Start({"/bin/sh", "-c", "sleep 600 & echo $! > \"$0\"; wait", QString::fromStdString(pidFile)}, {}));
    const test::OwnedFd watch(test::OpenPidFd(run.ProcessId()));
    ASSERT_GE(watch.Get(), 0);
    ASSERT_TRUE(test::WaitUntil([&] { return test::PidFromFile(pidFile) > 0; }));
    const pid_t grandchild = test::PidFromFile(pidFile);

    run.Stop();
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(run.ProcessId(), 0);
    const int status = test::WaitForEnd(grandchild);
    ASSERT_NE(status, -1) << "the tool's own child outlived the stop";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ended with status " << status;
    // Whatever the event loop still held of the run has been delivered by the time the shell is
    // collected; none of it is a report.
    EXPECT_TRUE(test::RunUntil([&] { return test::Collected(watch.Get()); })) << "the tool was left running";
    EXPECT_EQ(Finishes, 0);
}

TEST_F(ToolRunTest, AProgramThatCannotStartIsNotRunning)
{
    ToolRun run;
    Watch(run);
    EXPECT_FALSE(run.Start({QString::fromStdString(Folder.File("missing"))}, {}));
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(run.ProcessId(), 0);
    EXPECT_TRUE(test::NoChildLeft());
}

// Disabled while ToolRun watches standard error even when it is merged into the output: that
// stream has no descriptor then (-1, "QSocketNotifier: Invalid socket specified"), its notifier
// never reports an end, so the run never reports the tool's exit and only a limit ends it (here
// TimedOut after 5 s instead of Exited with 3). No job merges a helper tool's streams yet.
TEST_F(ToolRunTest, AToolWithBothStreamsInOneReportsItsExit)
{
    ToolRun run;
    Watch(run);
    ChildOptions options;
    options.MergedOutput = true;
    ASSERT_TRUE(run.Start({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, {5s, {}}, options));
    ASSERT_TRUE(WaitForFinished()) << "the run never reported its end";
    EXPECT_EQ(Result->End, HelperToolEnd::Exited);
    EXPECT_EQ(Result->ExitCode, 3);
    EXPECT_EQ(Out, "out\nerr\n");
    EXPECT_TRUE(Err.isEmpty());
}

}  // namespace
}  // namespace clipora
