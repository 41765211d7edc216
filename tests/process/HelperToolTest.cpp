// Running a helper tool to its end while the caller's window goes on: both streams as they come,
// the exit code, and the limits that end a tool that hangs or falls silent.
#include "ConverterTestSupport.h"

#include "process/HelperTool.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>

namespace clipora {
namespace {

using namespace std::chrono_literals;
using jobtest::FakeCommand;
using jobtest::ReadFile;
using jobtest::ScratchFolder;
using jobtest::SubreaperScope;
using jobtest::WaitForEnd;
using jobtest::WaitUntil;
using jobtest::WriteFile;

class HelperToolTest : public ::testing::Test {
protected:
    HelperToolResult Run(const std::string& plan, HelperToolLimits limits = {})
    {
        const std::string planPath = Folder.File("tool.plan");
        WriteFile(planPath, plan);
        HelperToolCallbacks callbacks;
        callbacks.Stdout = [this](const QByteArray& bytes) { Out += bytes; };
        callbacks.Stderr = [this](const QByteArray& bytes) { Err += bytes; };
        callbacks.Idle = [this] { ++Idles; };
        return RunHelperTool(FakeCommand(planPath), limits, callbacks, Process);
    }

    ScratchFolder Folder;
    ConverterProcess Process;
    QByteArray Out;
    QByteArray Err;
    int Idles = 0;
};

TEST_F(HelperToolTest, BothStreamsAndTheExitCodeComeBack)
{
    const HelperToolResult result = Run("out first \nerr problem\nout second\nexit 3\n");
    EXPECT_EQ(result.End, HelperToolEnd::Exited);
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(Out, "first second");
    EXPECT_EQ(Err, "problem");
    EXPECT_NE(Process.ExitCode(), StillActive);
}

TEST_F(HelperToolTest, AToolKilledFromOutsideEndsTheRunWithItsSignal)
{
    const HelperToolResult result = Run("out x\nkill\n");
    EXPECT_EQ(result.End, HelperToolEnd::Exited);
    EXPECT_EQ(result.ExitCode, 128 + SIGKILL);
}

TEST_F(HelperToolTest, ATimeLimitEndsAToolThatHangsAndTheCallerIsKeptAliveMeanwhile)
{
    const HelperToolResult result = Run("out started\nsleep 60000\n", {300ms, {}});
    EXPECT_EQ(result.End, HelperToolEnd::TimedOut);
    EXPECT_EQ(Out, "started");
    EXPECT_GT(Idles, 0) << "the caller was never given a turn while the tool hung";
    // The tool was killed and collected, not left running.
    EXPECT_EQ(Process.ExitCode(), 1);
    EXPECT_EQ(::kill(Process.ProcessId(), 0), -1);
}

TEST_F(HelperToolTest, AToolEndedAtItsLimitTakesWhatItStartedWithIt)
{
    // yt-dlp starts FFmpeg of its own; here a shell starts a long sleep, says its pid and waits.
    // As the subreaper, this process adopts the sleep when the shell goes, so a sleep that outlived
    // the shell can be seen here and cannot be mistaken for another process.
    SubreaperScope subreaper;
    ASSERT_TRUE(subreaper.Made);
    const std::string pidFile = Folder.File("grandchild.pid");
    HelperTool tool(Process);
    ASSERT_TRUE(tool.Start({"/bin/sh", "-c", "sleep 600 & echo $! > \"$0\"; wait", QString::fromStdString(pidFile)}));
    // The limit is only looked at once the sleep runs: a slow start cannot end the shell before.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(pidFile).ends_with('\n'); }));
    const pid_t grandchild = std::stoi(ReadFile(pidFile));
    ASSERT_GT(grandchild, 0);

    EXPECT_EQ(tool.Wait({100ms, {}}, {}).End, HelperToolEnd::TimedOut);
    const int status = WaitForEnd(grandchild);
    ASSERT_NE(status, -1) << "the tool's own child outlived it";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ended with status " << status;
}

TEST_F(HelperToolTest, AStallLimitEndsAToolThatFallsSilentButNotOneThatKeepsTalking)
{
    EXPECT_EQ(Run("out a\nsleep 60000\n", {{}, 300ms}).End, HelperToolEnd::Stalled);

    std::string talking;
    for (int i = 0; i < 8; ++i)
        talking += "err .\nsleep 100\n";
    const HelperToolResult result = Run(talking, {{}, 1000ms});
    EXPECT_EQ(result.End, HelperToolEnd::Exited);
    EXPECT_EQ(result.ExitCode, 0);
}

TEST_F(HelperToolTest, AProgramThatCannotStartLeavesTheRecordAlone)
{
    HelperToolCallbacks none;
    const HelperToolResult result = RunHelperTool({QString::fromStdString(Folder.File("missing"))}, {}, none, Process);
    EXPECT_EQ(result.End, HelperToolEnd::NotStarted);
    EXPECT_TRUE(Process.IsNull());
}

}  // namespace
}  // namespace clipora
