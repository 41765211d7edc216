// Running a helper tool to its end on a thread that may wait for it: both streams as they come,
// the exit code, the limits that end a tool that hangs or falls silent, and what the tool leaves
// in its group going with it.
#include "process/HelperTool.h"
#include "support/ChildRuns.h"
#include "support/LeftoverCases.h"
#include "support/OpenDescriptors.h"
#include "support/ProcessChecks.h"
#include "support/ScratchFolder.h"
#include "support/SubreaperScope.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/wait.h>

namespace clipora {
namespace {

using namespace std::chrono_literals;

class HelperToolTest : public ::testing::Test {
protected:
    // Every tool of the test has been collected by its end, killed ones included: a child of one
    // test still there in the next would be taken for that one's.
    void TearDown() override
    {
        EXPECT_TRUE(test::WaitUntil(test::NoChildLeft)) << "a tool of the test was never collected";
    }

    HelperToolResult Run(const QStringList& argv, HelperToolLimits limits = {}, const ChildOptions& options = {})
    {
        HelperToolCallbacks callbacks;
        callbacks.Stdout = [this](const QByteArray& bytes) { Out += bytes; };
        callbacks.Stderr = [this](const QByteArray& bytes) { Err += bytes; };
        callbacks.Idle = [this] {
            ++Idles;
            if (Idle)
                Idle();
        };
        return RunHelperTool(argv, limits, callbacks, options);
    }

    HelperToolResult RunPlan(const std::string& plan, HelperToolLimits limits = {})
    {
        const std::string planPath = Folder.File("tool.plan");
        test::WriteTestFile(planPath, plan);
        return Run(test::FakeCommand(planPath), limits);
    }

    void Clear()
    {
        Out.clear();
        Err.clear();
        Idles = 0;
    }

    test::ScratchFolder Folder;
    QByteArray Out;
    QByteArray Err;
    int Idles = 0;
    std::function<void()> Idle;
};

TEST_F(HelperToolTest, BothStreamsAndTheExitCodeComeBack)
{
    const HelperToolResult result = RunPlan("out first \nerr problem\nout second\nexit 3\n");
    EXPECT_EQ(result.End, HelperToolEnd::Exited);
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(Out, "first second");
    EXPECT_EQ(Err, "problem");
    // The tool was collected before the run came back: no zombie is left.
    EXPECT_TRUE(test::NoChildLeft());
}

TEST_F(HelperToolTest, AToolKilledFromOutsideEndsTheRunWithItsSignal)
{
    const HelperToolResult result = RunPlan("out x\nkill\n");
    EXPECT_EQ(result.End, HelperToolEnd::Exited);
    EXPECT_EQ(result.ExitCode, 128 + SIGKILL);
    EXPECT_TRUE(test::NoChildLeft());
}

TEST_F(HelperToolTest, TheToolRunsInTheGivenFolder)
{
    ChildOptions options;
    options.WorkingFolder = QString::fromStdString(Folder.Path.string());
    const HelperToolResult result = Run({"/bin/sh", "-c", "pwd"}, {}, options);
    EXPECT_EQ(result.End, HelperToolEnd::Exited);
    EXPECT_EQ(Out.toStdString(), std::filesystem::canonical(Folder.Path).string() + "\n");
}

TEST_F(HelperToolTest, BothStreamsInOneComeAsTheOutput)
{
    ChildOptions options;
    options.MergedOutput = true;
    const HelperToolResult result = Run({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, {}, options);
    EXPECT_EQ(result.End, HelperToolEnd::Exited);
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(Out, "out\nerr\n");
    EXPECT_TRUE(Err.isEmpty());
}

TEST_F(HelperToolTest, ATimeLimitEndsAToolThatHangsAndTheCallerIsGivenTurnsMeanwhile)
{
    // What the tool printed before the limit is kept; a machine too busy to get the tool as far as
    // printing within the limit is given a longer one.
    HelperToolResult result;
    for (const std::chrono::milliseconds limit : {300ms, 1200ms, 4800ms}) {
        Clear();
        result = RunPlan("out started\nsleep 60000\n", {limit, {}});
        if (!Out.isEmpty())
            break;
    }
    EXPECT_EQ(result.End, HelperToolEnd::TimedOut);
    EXPECT_EQ(Out, "started");
    EXPECT_GT(Idles, 0) << "the caller was never given a turn while the tool hung";
    // Killed, not left sleeping: it is collected soon after, beside the caller.
    EXPECT_TRUE(test::WaitUntil(test::NoChildLeft)) << "the tool was left running";
}

TEST_F(HelperToolTest, AToolEndedAtItsLimitTakesWhatItStartedWithIt)
{
    // yt-dlp starts FFmpeg of its own; here a shell starts a long sleep, writes its pid and waits.
    // As the subreaper, this process adopts the sleep when the shell goes, so a sleep that outlived
    // the shell can be seen here and cannot be mistaken for another process.
    test::SubreaperScope subreaper;
    ASSERT_TRUE(subreaper.Made);
    pid_t grandchild = 0;
    HelperToolResult result;
    // A shell killed before it got as far as the sleep shows nothing; it is given a longer limit.
    for (const std::chrono::milliseconds limit : {200ms, 800ms, 3200ms}) {
        const std::string pidFile = Folder.File("grandchild-" + std::to_string(limit.count()) + ".pid");
        result = Run({"/bin/sh", "-c", "sleep 600 & echo $! > \"$0\"; wait", QString::fromStdString(pidFile)}, {limit, {}});
        grandchild = test::PidFromFile(pidFile);
        if (grandchild > 0)
            break;
    }
    ASSERT_GT(grandchild, 0) << "the shell never started its sleep";
    EXPECT_EQ(result.End, HelperToolEnd::TimedOut);
    const int status = test::WaitForEnd(grandchild);
    ASSERT_NE(status, -1) << "the tool's own child outlived it";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ended with status " << status;
    // A sleep of an attempt cut short before its pid was written was killed with its shell too;
    // only its end is left to collect here. A sleep still running is not collected.
    test::WaitUntil([] {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        return test::NoChildLeft();
    });
}

class HelperToolLeftoverTest : public HelperToolTest, public ::testing::WithParamInterface<test::LeftoverCase> {};

TEST_P(HelperToolLeftoverTest, AToolThatExitsByItselfTakesWhatItLeftInItsGroupWithIt)
{
    test::SubreaperScope subreaper;
    ASSERT_TRUE(subreaper.Made);
    const std::string pidFile = Folder.File("leftover.pid");
    // The limit only keeps a broken run from hanging: a leftover holding the output, left alive,
    // would keep the run from ever seeing the output's end.
    const HelperToolResult result = Run({"/bin/sh", "-c", GetParam().Script, QString::fromStdString(pidFile)}, {60s, {}});
    EXPECT_EQ(result.End, HelperToolEnd::Exited);
    EXPECT_EQ(result.ExitCode, GetParam().Code);
    // The shell wrote the pid before it exited, so the file is whole once the run has ended.
    const pid_t leftover = test::PidFromFile(pidFile);
    ASSERT_GT(leftover, 0);
    const int status = test::WaitForEnd(leftover);
    ASSERT_NE(status, -1) << "the tool's leftover outlived the run";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ended with status " << status;
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, HelperToolLeftoverTest,
    ::testing::ValuesIn(test::LeftoverCases(4)),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HelperToolTest, AStallLimitEndsAToolThatFallsSilentButNotOneThatKeepsTalking)
{
    EXPECT_EQ(RunPlan("out a\nsleep 60000\n", {{}, 300ms}).End, HelperToolEnd::Stalled);

    // Talking for twice the limit in all, with every silence a tenth of it.
    std::string talking;
    for (int i = 0; i < 20; ++i)
        talking += "err .\nsleep 100\n";
    const HelperToolResult result = RunPlan(talking, {{}, 1000ms});
    EXPECT_EQ(result.End, HelperToolEnd::Exited);
    EXPECT_EQ(result.ExitCode, 0);
}

TEST_F(HelperToolTest, ACallerThatGivesUpInIdleTakesTheToolDownWithTheRun)
{
    Idle = [this] {
        if (!Out.isEmpty())
            throw std::runtime_error("given up");
    };
    EXPECT_THROW(RunPlan("out ready\nsleep 60000\n"), std::runtime_error);
    // The sleeping tool is killed as the exception leaves, and collected soon after.
    EXPECT_TRUE(test::WaitUntil(test::NoChildLeft)) << "the tool was left running";
}

TEST_F(HelperToolTest, AProgramThatCannotStartLeavesNothing)
{
    const std::set<int> before = test::OpenDescriptors();
    const HelperToolResult result = Run({QString::fromStdString(Folder.File("missing"))});
    EXPECT_EQ(result.End, HelperToolEnd::NotStarted);
    EXPECT_EQ(Idles, 0);
    EXPECT_EQ(test::OpenDescriptors(), before);
}

}  // namespace
}  // namespace clipora
