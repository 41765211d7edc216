// A converter's run as the job monitor sees it: a wake-up the moment the converter exits, the end
// of the run only once everything it printed has been read, and a kill that leaves nothing.
#include "process/ConverterRun.h"
#include "process/PipeReader.h"
#include "support/ChildRuns.h"
#include "support/EventLoop.h"
#include "support/EventLoopFixture.h"
#include "support/OwnedFd.h"
#include "support/ProcessChecks.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace clipora {
namespace {

class ConverterRunTest : public test::EventLoopFixture {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(test::WaitUntil(test::NoChildLeft)) << "a converter of the test was never collected";
    }

    bool Start(ConverterRun& run, const std::string& plan)
    {
        const std::string path = Folder.File("converter.plan");
        test::WriteTestFile(path, plan);
        QObject::connect(&run, &ConverterRun::Woken, [this] { ++Wakes; });
        return run.Start(test::FakeCommand(path), QString::fromStdString(Folder.Path.string()));
    }

    test::ScratchFolder Folder;
    int Wakes = 0;
};

TEST_F(ConverterRunTest, OutputAndTheExitEachWakeTheStageAndTheRunEndsOnceTheOutputIsRead)
{
    ConverterRun run;
    const std::string gate = Folder.File("gate");
    ASSERT_TRUE(Start(run, "out 12%\\r\nwait-file " + gate + "\nexit 4\n"));
    ASSERT_TRUE(test::RunUntil([&] { return Wakes > 0; })) << "the waiting output woke nobody";
    EXPECT_FALSE(run.Ended()) << "the run ended with its converter still running";
    EXPECT_EQ(ReadPipeChunks(run.OutputFd(), 1024).Text, QStringLiteral("12%\r"));
    run.Rearm();
    const int wakes = Wakes;
    test::WriteTestFile(gate, "");
    ASSERT_TRUE(test::RunUntil([&] { return Wakes > wakes && run.Ended(); })) << "the converter's exit woke nobody";
    EXPECT_EQ(run.ExitCode(), 4);
}

TEST_F(ConverterRunTest, AKilledConverterReportsTheGivenCodeAndIsGoneSoonAfter)
{
    ConverterRun run;
    ASSERT_TRUE(Start(run, "out 1%\\r\nsleep 60000\n"));
    const test::OwnedFd watch(test::OpenPidFd(run.ProcessId()));
    ASSERT_GE(watch.Get(), 0);
    run.Kill(9);
    EXPECT_EQ(run.ExitCode(), 9);
    EXPECT_TRUE(test::WaitUntil([&] { return test::Collected(watch.Get()); }))
        << "the killed converter was never reaped";
    // What it printed before is still there to read; then the run has ended.
    ReadPipeChunks(run.OutputFd(), 1024);
    EXPECT_TRUE(test::RunUntil([&] { return run.Ended(); }));
    EXPECT_EQ(run.ExitCode(), 9);
}

TEST_F(ConverterRunTest, AConverterStillRunningGoesWithTheRun)
{
    auto run = std::make_unique<ConverterRun>();
    ASSERT_TRUE(Start(*run, "sleep 60000\n"));
    const test::OwnedFd watch(test::OpenPidFd(run->ProcessId()));
    ASSERT_GE(watch.Get(), 0);
    run.reset();
    EXPECT_TRUE(test::WaitUntil([&] { return test::Collected(watch.Get()); })) << "the converter outlived its run";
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
