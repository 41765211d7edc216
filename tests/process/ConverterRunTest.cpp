// A converter's run as the job monitor sees it: a wake-up the moment the converter exits, the end
// of the run only once everything it printed has been read, and a kill that leaves nothing.
#include "ConverterTestSupport.h"
#include "EventLoopFixture.h"

#include "process/ConverterRun.h"
#include "process/PipeReader.h"

#include <gtest/gtest.h>

namespace clipora {
namespace {

using jobtest::Collected;
using jobtest::FakeCommand;
using jobtest::NoChildLeft;
using jobtest::OpenPidFd;
using jobtest::OwnedFd;
using jobtest::ScratchFolder;
using jobtest::WaitUntil;
using jobtest::WriteFile;

class ConverterRunTest : public jobtest::EventLoopFixture {
protected:
    void TearDown() override { EXPECT_TRUE(WaitUntil(NoChildLeft)) << "a converter of the test was never collected"; }

    bool Start(ConverterRun& run, const std::string& plan)
    {
        const std::string path = Folder.File("converter.plan");
        WriteFile(path, plan);
        QObject::connect(&run, &ConverterRun::Woken, [this] { ++Wakes; });
        return run.Start(FakeCommand(path), QString::fromStdString(Folder.Path.string()));
    }

    ScratchFolder Folder;
    int Wakes = 0;
};

TEST_F(ConverterRunTest, OutputAndTheExitEachWakeTheStageAndTheRunEndsOnceTheOutputIsRead)
{
    ConverterRun run;
    const std::string gate = Folder.File("gate");
    ASSERT_TRUE(Start(run, "out 12%\\r\nwait-file " + gate + "\nexit 4\n"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return Wakes > 0; })) << "the waiting output woke nobody";
    EXPECT_FALSE(run.Ended()) << "the run ended with its converter still running";
    EXPECT_EQ(ReadPipeChunks(run.OutputFd(), 1024).Text, QStringLiteral("12%\r"));
    run.Rearm();
    const int wakes = Wakes;
    WriteFile(gate, "");
    ASSERT_TRUE(ProcessEventsUntil([&] { return Wakes > wakes && run.Ended(); })) << "the converter's exit woke nobody";
    EXPECT_EQ(run.ExitCode(), 4);
}

TEST_F(ConverterRunTest, AKilledConverterReportsTheGivenCodeAndIsGoneSoonAfter)
{
    ConverterRun run;
    ASSERT_TRUE(Start(run, "out 1%\\r\nsleep 60000\n"));
    const OwnedFd watch(OpenPidFd(run.ProcessId()));
    ASSERT_GE(watch.Get(), 0);
    run.Kill(9);
    EXPECT_EQ(run.ExitCode(), 9);
    EXPECT_TRUE(WaitUntil([&] { return Collected(watch.Get()); })) << "the killed converter was never reaped";
    // What it printed before is still there to read; then the run has ended.
    ReadPipeChunks(run.OutputFd(), 1024);
    EXPECT_TRUE(ProcessEventsUntil([&] { return run.Ended(); }));
    EXPECT_EQ(run.ExitCode(), 9);
}

TEST_F(ConverterRunTest, AConverterStillRunningGoesWithTheRun)
{
    auto run = std::make_unique<ConverterRun>();
    ASSERT_TRUE(Start(*run, "sleep 60000\n"));
    const OwnedFd watch(OpenPidFd(run->ProcessId()));
    ASSERT_GE(watch.Get(), 0);
    run.reset();
    EXPECT_TRUE(WaitUntil([&] { return Collected(watch.Get()); })) << "the converter outlived its run";
}

TEST_F(ConverterRunTest, AConverterThatCannotStartLeavesNoRun)
{
    ConverterRun run;
    EXPECT_FALSE(run.Start({QString::fromStdString(Folder.File("missing"))}, QString::fromStdString(Folder.Path.string())));
    EXPECT_EQ(run.OutputFd(), -1);
    EXPECT_EQ(run.ProcessId(), 0);
}

}  // namespace
}  // namespace clipora
