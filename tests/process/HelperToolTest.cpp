// Running a helper tool to its end while the caller's window goes on: both streams as they come,
// the exit code, and the limits that end a tool that hangs or falls silent.
#include "ConverterTestSupport.h"

#include "process/HelperTool.h"

#include <gtest/gtest.h>

#include <csignal>

namespace clipora {
namespace {

using namespace std::chrono_literals;
using jobtest::FakeCommand;
using jobtest::ScratchFolder;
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
