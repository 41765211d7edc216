// The look-ahead on its own: a file to convert has its job started ahead, held before every step
// that may not run before its turn; a file found converted starts nothing; a file whose turn comes
// before its record answered is handed on once it has; what is dropped leaves no job running.
#include "row/FakeJob.h"
#include "row/LookAhead.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace clipora {
namespace {

using namespace std::chrono_literals;

class LookAheadTest : public ::testing::Test {
protected:
    RowFile Entry(const QString& address) const
    {
        RowFile file;
        file.Input = address;
        file.Entry = ListedEntry{address, address.section('/', -1), "Entry"};
        file.Folder = Output.path();
        return file;
    }

    std::function<JobRequest()> RequestFor(const RowFile& file) const
    {
        return [file] {
            JobRequest request;
            request.PageInput = true;
            request.Input = file.Input;
            request.Folder = file.Folder;
            return request;
        };
    }

    QTemporaryDir Output;
    QTemporaryDir Records;
    std::shared_ptr<VolumeDoor> Door = std::make_shared<VolumeDoor>();
    RecordGate Gate{Door, 3s, Records.path() + "/"};
    std::shared_ptr<test::FakeJobs> Jobs = std::make_shared<test::FakeJobs>();
    test::FakeJob Job{Jobs};
    LookAhead Ahead{Gate};
};

TEST_F(LookAheadTest, AFileToConvertRunsOnlyWhatMayRunAheadAndWaitsForItsTurn)
{
    Gate.ForRow({true, false, false, false});
    const RowFile file = Entry("https://site/v/1");
    Ahead.Prepare(1, file, Job, RequestFor(file));
    EXPECT_TRUE(Ahead.Prepared(1));
    ASSERT_TRUE(test::RunUntil([&] { return Job.Waiting(); }));
    EXPECT_EQ(Jobs->Downloaded, QStringList{file.Input});
    EXPECT_TRUE(Jobs->Converting.isEmpty()) << "a step that may not run ahead was taken";
    ASSERT_NE(Ahead.LogOf(&Job), nullptr);

    std::optional<PreparedFile> taken;
    Ahead.Take([&](PreparedFile prepared) { taken = std::move(prepared); });
    ASSERT_TRUE(taken);
    EXPECT_FALSE(Ahead.Busy());
    EXPECT_EQ(taken->Start.What, FileStart::Act::Convert);
    EXPECT_EQ(taken->Started, &Job);
    Job.GoOn();
    EXPECT_TRUE(test::RunUntil([&] { return !Job.Running(); }));
    EXPECT_EQ(Jobs->Converting, QStringList{file.Input});
}

TEST_F(LookAheadTest, AFileFoundConvertedStartsNothingAndATurnBeforeTheAnswerWaitsForIt)
{
    Gate.ForRow({true, false, false, false});
    const RowFile file = Entry("https://site/v/1");
    test::WriteTestFile(Output.path() + "/one.mp4");
    RecordConverted(Records.path() + "/", Output.path(), ConvertedVideo{file.Input, file.Entry->Id, "One", "one.mp4"});

    Ahead.Prepare(1, file, Job, RequestFor(file));
    std::optional<PreparedFile> taken;
    // Its turn comes at once, before the record has answered.
    Ahead.Take([&](PreparedFile prepared) { taken = std::move(prepared); });
    EXPECT_FALSE(taken);
    ASSERT_TRUE(test::RunUntil([&] { return taken.has_value(); }));
    EXPECT_EQ(taken->Start.What, FileStart::Act::Found);
    EXPECT_EQ(taken->Started, nullptr);
    EXPECT_FALSE(Job.Running());
}

TEST_F(LookAheadTest, WhatIsDroppedLeavesNoJobRunning)
{
    Gate.ForRow({true, false, false, false});
    const RowFile file = Entry("https://site/v/1");
    Ahead.Prepare(1, file, Job, RequestFor(file));
    ASSERT_TRUE(test::RunUntil([&] { return Job.Waiting(); }));
    Ahead.Drop();
    EXPECT_FALSE(Ahead.Busy());
    EXPECT_FALSE(Job.Running());
    EXPECT_EQ(Ahead.LogOf(&Job), nullptr);
}

}  // namespace
}  // namespace clipora
