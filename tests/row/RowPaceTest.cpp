// How much of a row runs at once, asked as the jobs' gates ask it: a conversion per place, one
// download at a time, memory for what the sources take, nothing new behind a box, and what asks the
// user or ends a job only in its turn.
#include "row/RowPace.h"
#include "row/FakeJob.h"
#include "media/ConversionShare.h"

#include <gtest/gtest.h>

namespace clipora {
namespace {

JobStep Runs(StageOrder order)
{
    JobStep step;
    step.What = JobStep::Act::Run;
    step.Order = std::move(order);
    return step;
}

JobStep Converts(int width = 640, int height = 360)
{
    SourceStreams streams;
    streams.Video = true;
    streams.Width = width;
    streams.Height = height;
    return Runs(PspVideoOrder{"/in/clip.avi", "clip", streams, QString(), QString()});
}

JobStep Downloads()
{
    return Runs(YtDlpOrder{"https://site/v/1", {}});
}

JobStep Ends()
{
    return JobStep{};
}

class RowPaceTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeJobs> Shared = std::make_shared<test::FakeJobs>();
    test::FakeJob A{Shared}, B{Shared}, C{Shared}, D{Shared};
};

TEST_F(RowPaceTest, AsManyConversionsAsItHasPlacesAndOneMoreForTheFileWhoseTurnItIs)
{
    RowPace pace(2);
    EXPECT_TRUE(pace.MayTake(&A, Converts(), false));
    EXPECT_TRUE(pace.MayTake(&B, Converts(), false));
    EXPECT_FALSE(pace.MayTake(&C, Converts(), false)) << "a third conversion took a place";
    EXPECT_FALSE(pace.TakeFreed());
    // The file whose turn it is never waits for a place.
    EXPECT_TRUE(pace.MayTake(&D, Converts(), true));
    // A job whose conversion ends asks for its next step: its place is free.
    EXPECT_FALSE(pace.MayTake(&A, Ends(), false)) << "a job ahead ended before its turn";
    EXPECT_TRUE(pace.TakeFreed());
    pace.Left(&D);
    EXPECT_TRUE(pace.MayTake(&C, Converts(), false));
    // The picture after a video keeps the conversion's place.
    EXPECT_TRUE(pace.MayTake(&B, Runs(PictureOrder{}), false));
    EXPECT_FALSE(pace.MayTake(&A, Converts(), false));
}

TEST_F(RowPaceTest, TwoDownloadsAtATimeAndWhatMayRunAheadRunsFreely)
{
    RowPace pace(4);
    EXPECT_TRUE(pace.MayTake(&A, Downloads(), false));
    EXPECT_TRUE(pace.MayTake(&C, Downloads(), false));
    EXPECT_FALSE(pace.MayTake(&B, Runs(StreamDownloadOrder{}), false)) << "three downloads at once";
    pace.Left(&C);
    EXPECT_TRUE(pace.MayTake(&B, Runs(ProbeOrder{"/in/clip.avi"}), false));
    EXPECT_TRUE(pace.MayTake(&C, Runs(ToolSurveyOrder{}), false));
    // The fetch of current tools, and the question before it, belong to the file's turn.
    EXPECT_FALSE(pace.MayTake(&D, Runs(ToolFetchOrder{}), false));
    JobStep ask;
    ask.What = JobStep::Act::AskToolUpdate;
    EXPECT_FALSE(pace.MayTake(&D, ask, false));
    EXPECT_TRUE(pace.MayTake(&D, ask, true));
    pace.Left(&A);
    EXPECT_TRUE(pace.TakeFreed());
    EXPECT_TRUE(pace.MayTake(&B, Downloads(), false));
}

TEST_F(RowPaceTest, TheMemoryTheSourcesTakeHoldsBackConversionsButNeverTheFirst)
{
    // Room for two conversions of 640 x 360 but not for one of a 4K source beside them.
    const std::int64_t small = ConversionMemory(std::get<PspVideoOrder>(*Converts().Order).Streams);
    RowPace pace(8, small * 2 + small / 2);
    EXPECT_TRUE(pace.MayTake(&A, Converts(), false));
    EXPECT_TRUE(pace.MayTake(&B, Converts(), false));
    EXPECT_FALSE(pace.MayTake(&C, Converts(3840, 2160), false));
    EXPECT_FALSE(pace.MayTake(&C, Converts(), false));
    pace.Left(&A);
    pace.Left(&B);
    // One conversion runs, however much it takes.
    EXPECT_TRUE(pace.MayTake(&C, Converts(7680, 4320), false));
}

TEST_F(RowPaceTest, NothingNewStartsBehindABox)
{
    RowPace pace(4);
    pace.Hold();
    EXPECT_FALSE(pace.MayTake(&A, Runs(ProbeOrder{"/in/clip.avi"}), false));
    EXPECT_FALSE(pace.MayTake(&B, Converts(), true)) << "the file whose turn it is went on behind a box";
    pace.Release();
    EXPECT_TRUE(pace.TakeFreed()) << "the jobs held behind the box were not let go";
    EXPECT_TRUE(pace.MayTake(&A, Runs(ProbeOrder{"/in/clip.avi"}), false));
}

}  // namespace
}  // namespace clipora
