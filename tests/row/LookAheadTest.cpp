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
#include <vector>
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

// A file to convert has its job started with the gate it is given, which holds it before what it may
// not take yet; the job is the look-ahead's until the file's turn, and goes on when its gate lets it.
TEST_F(LookAheadTest, AFileToConvertRunsWhatItsGateLetsThroughAndWaitsForItsTurn)
{
    Gate.ForRow({true, false, false, false});
    const RowFile file = Entry("https://site/v/1");
    bool turn = false;
    Ahead.Prepare(1, file, Job, RequestFor(file), [&turn](const JobStep& step) {
        return turn || (step.What == JobStep::Act::Run && FactsOf(KindOf(*step.Order)).RunsAhead);
    }, [] { ADD_FAILURE() << "a file to convert was taken for one without a job"; });
    EXPECT_TRUE(Ahead.Prepared(1));
    EXPECT_TRUE(Ahead.Holds(&Job));
    ASSERT_TRUE(test::RunUntil([&] { return Job.Waiting(); }));
    EXPECT_EQ(Jobs->Downloaded, QStringList{file.Input});
    EXPECT_TRUE(Jobs->Converting.isEmpty()) << "a step its gate held was taken";
    EXPECT_EQ(Ahead.Jobs(), (std::vector<clipora::Job*>{&Job}));
    ASSERT_NE(Ahead.LogOf(&Job), nullptr);

    std::optional<PreparedFile> taken;
    Ahead.Take(1, [&](PreparedFile prepared) { taken = std::move(prepared); });
    ASSERT_TRUE(taken);
    EXPECT_EQ(Ahead.Count(), 0);
    EXPECT_FALSE(Ahead.Holds(&Job));
    EXPECT_EQ(taken->Start.What, FileStart::Act::Convert);
    EXPECT_EQ(taken->Started, &Job);
    turn = true;
    Job.Recheck();
    EXPECT_TRUE(test::RunUntil([&] { return !Job.Running(); }));
    EXPECT_EQ(Jobs->Converting, QStringList{file.Input});
}

// A file found converted starts no job, gives its job back and says so; a turn that comes before its
// record answered is handed on once it has.
TEST_F(LookAheadTest, AFileFoundConvertedStartsNothingAndATurnBeforeTheAnswerWaitsForIt)
{
    Gate.ForRow({true, false, false, false});
    const RowFile first = Entry("https://site/v/1");
    const RowFile second = Entry("https://site/v/2");
    for (const RowFile& file : {first, second}) {
        const QString name = file.Entry->Id + ".mp4";
        test::WriteTestFile(Output.path() + "/" + name);
        RecordConverted(Records.path() + "/", Output.path(), ConvertedVideo{file.Input, file.Entry->Id, "One", name});
    }
    int withoutJob = 0;
    test::FakeJob other{Jobs};
    Ahead.Prepare(1, first, Job, RequestFor(first), {}, [&] { ++withoutJob; });
    Ahead.Prepare(2, second, other, RequestFor(second), {}, [&] { ++withoutJob; });
    ASSERT_TRUE(test::RunUntil([&] { return withoutJob == 2; }));
    EXPECT_FALSE(Ahead.Holds(&Job));
    EXPECT_FALSE(Ahead.Holds(&other));

    std::optional<PreparedFile> taken;
    Ahead.Take(1, [&](PreparedFile prepared) { taken = std::move(prepared); });
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Start.What, FileStart::Act::Found);
    EXPECT_EQ(taken->Started, nullptr);
    EXPECT_FALSE(Job.Running());
    EXPECT_TRUE(Ahead.Prepared(2));

    // A turn before the answer.
    Ahead.Drop();
    taken.reset();
    Ahead.Prepare(1, first, Job, RequestFor(first), {}, {});
    Ahead.Take(1, [&](PreparedFile prepared) { taken = std::move(prepared); });
    EXPECT_FALSE(taken);
    ASSERT_TRUE(test::RunUntil([&] { return taken.has_value(); }));
    EXPECT_EQ(taken->Start.What, FileStart::Act::Found);
}

TEST_F(LookAheadTest, WhatIsDroppedLeavesNoJobRunning)
{
    Gate.ForRow({true, false, false, false});
    const RowFile first = Entry("https://site/v/1");
    const RowFile second = Entry("https://site/v/2");
    test::FakeJob other{Jobs};
    const StepGate holdAtConversion = [](const JobStep& step) {
        return step.What == JobStep::Act::Run && FactsOf(KindOf(*step.Order)).RunsAhead;
    };
    Ahead.Prepare(1, first, Job, RequestFor(first), holdAtConversion, {});
    Ahead.Prepare(2, second, other, RequestFor(second), holdAtConversion, {});
    ASSERT_TRUE(test::RunUntil([&] { return Job.Waiting() && other.Waiting(); }));
    Ahead.Drop();
    EXPECT_EQ(Ahead.Count(), 0);
    EXPECT_FALSE(Job.Running());
    EXPECT_FALSE(other.Running());
    EXPECT_EQ(Ahead.LogOf(&Job), nullptr);
}

}  // namespace
}  // namespace clipora
