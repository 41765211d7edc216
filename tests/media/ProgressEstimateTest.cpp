#include "media/ProgressEstimate.h"

#include "media/ProgressParse.h"
#include "support/Captures.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace clipora {
namespace {

// A clock the test sets by hand, in seconds from an arbitrary start.
class FakeClock {
public:
    ProgressEstimate::Clock Function()
    {
        return [this] { return Now; };
    }
    void Set(double seconds)
    {
        Now = Origin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    }

private:
    std::chrono::steady_clock::time_point Origin = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    std::chrono::steady_clock::time_point Now = Origin;
};

// ---- The time-left text ------------------------------------------------------------------------

struct TimeTextCase {
    std::int64_t Seconds;
    const char* Expected;
};

class TimeLeftTextTest : public ::testing::TestWithParam<TimeTextCase> {};

TEST_P(TimeLeftTextTest, MinutesAndSecondsHoursFromOneHourUp)
{
    EXPECT_EQ(TimeLeftText(GetParam().Seconds), QString::fromLatin1(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeLeftTextTest,
                         ::testing::Values(TimeTextCase{0, "0:00"}, TimeTextCase{7, "0:07"}, TimeTextCase{59, "0:59"},
                                           TimeTextCase{60, "1:00"}, TimeTextCase{80, "1:20"},
                                           TimeTextCase{605, "10:05"}, TimeTextCase{3599, "59:59"},
                                           TimeTextCase{3600, "1:00:00"}, TimeTextCase{3661, "1:01:01"},
                                           TimeTextCase{36000 + 59 * 60 + 9, "10:59:09"},
                                           TimeTextCase{-5, "0:00"}));

// ---- The estimator -----------------------------------------------------------------------------

struct EstimateCase {
    const char* Name;
    double Share;
    double AtSeconds;  // since the stage began
    const char* Suffix;
};

void PrintTo(const EstimateCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ProgressEstimateTest : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(ProgressEstimateTest, GivesPercentAndTimeLeftAtTheRateSoFar)
{
    const EstimateCase& c = GetParam();
    FakeClock clock;
    ProgressEstimate estimate(clock.Function());
    clock.Set(c.AtSeconds);
    estimate.Update(c.Share);
    EXPECT_EQ(estimate.Suffix(), QString::fromLatin1(c.Suffix));
}

const double notANumber = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressEstimateTest,
    ::testing::Values(
        // 60 s for 43 %: 57 % more takes 79.5 s, rounded up.
        EstimateCase{"IssueExample", 0.43, 60, " (43%, 1:20 left)"},
        EstimateCase{"QuarterAfterTenSeconds", 0.25, 10, " (25%, 0:30 left)"},
        EstimateCase{"JustBeforeTwoSeconds", 0.43, 1.999, " (43%)"},
        EstimateCase{"AtTwoSeconds", 0.43, 2, " (43%, 0:03 left)"},
        EstimateCase{"AtOnce", 0.5, 0, " (50%)"},
        EstimateCase{"HoursLeft", 0.1, 600, " (10%, 1:30:00 left)"},
        EstimateCase{"ExactlyOneHourLeft", 0.5, 3600, " (50%, 1:00:00 left)"},
        EstimateCase{"NothingDoneYet", 0, 30, " (0%)"},
        EstimateCase{"PercentRoundedDown", 0.999, 10, " (99%, 0:01 left)"},
        EstimateCase{"BinaryHairBelowStaysWhole", 0.29, 1, " (29%)"},
        EstimateCase{"WholeIsStill99WhileRunning", 1.0, 10, " (99%, 0:00 left)"},
        EstimateCase{"AboveWholeClamped", 1.7, 10, " (99%, 0:00 left)"},
        EstimateCase{"BelowNothingClamped", -0.2, 10, " (0%)"},
        EstimateCase{"NotANumberIsNothing", notANumber, 10, " (0%)"},
        // Past 99:59:59 the rate so far says nothing a person could plan by.
        EstimateCase{"LastTimeLeftShown", 0.5, MaxSecondsLeft, " (50%, 99:59:59 left)"},
        EstimateCase{"BeyondTheLastTimeLeftShown", 0.5, MaxSecondsLeft + 1, " (50%)"},
        // Shares so small that the time left lies beyond any integer, or is infinite.
        EstimateCase{"ShareOfTheFuzzInput", 6e-105, 10, " (0%)"},
        EstimateCase{"SmallestShare", std::numeric_limits<double>::denorm_min(), 10, " (0%)"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ProgressEstimate, NothingBeforeTheFirstShare)
{
    FakeClock clock;
    ProgressEstimate estimate(clock.Function());
    clock.Set(30);
    EXPECT_EQ(estimate.Suffix(), QString());
    EXPECT_EQ(estimate.Percent(), std::nullopt);
    EXPECT_EQ(estimate.SecondsLeft(), std::nullopt);
}

// The progress parser's fuzz target found it: a time of 6e-103 s in a stage of 100 s leaves
// 1.7e105 s at the rate so far, which no integer holds.
TEST(ProgressEstimate, ATimeLeftNoIntegerHoldsIsNotGiven)
{
    const std::optional<double> done = LastTimeSeconds(QStringLiteral("time=0:00:00.") + QString(102, u'0') + u'6');
    ASSERT_TRUE(done);
    ASSERT_GT(*done, 0);
    FakeClock clock;
    ProgressEstimate estimate(clock.Function());
    clock.Set(10);
    estimate.Update(*done / 100);
    EXPECT_EQ(estimate.SecondsLeft(), std::nullopt);
    EXPECT_EQ(estimate.Percent(), 0);
}

TEST(ProgressEstimate, RunsOnTheSteadyClockByDefault)
{
    ProgressEstimate estimate;
    estimate.Update(0.5);
    EXPECT_EQ(estimate.Percent(), 50);
    EXPECT_TRUE(estimate.Suffix().startsWith(QStringLiteral(" (50%")));
}

// The rate is measured from the stage's start, and the time left at the moment of the share.
TEST(ProgressEstimate, RestartBeginsANewStage)
{
    FakeClock clock;
    ProgressEstimate estimate(clock.Function());
    clock.Set(100);
    estimate.Update(0.5);
    EXPECT_EQ(estimate.Suffix(), QStringLiteral(" (50%, 1:40 left)"));
    clock.Set(200);
    EXPECT_EQ(estimate.Suffix(), QStringLiteral(" (50%, 1:40 left)"));

    estimate.Restart();
    EXPECT_EQ(estimate.Suffix(), QString());
    clock.Set(201);
    estimate.Update(0.5);
    EXPECT_EQ(estimate.Suffix(), QStringLiteral(" (50%)"));
    clock.Set(210);
    estimate.Update(0.5);
    EXPECT_EQ(estimate.Suffix(), QStringLiteral(" (50%, 0:10 left)"));
    EXPECT_EQ(estimate.Percent(), 50);
    EXPECT_EQ(estimate.SecondsLeft(), 10);
}

// ---- FFmpeg's line -------------------------------------------------------------------------------

struct LineCase {
    const char* Name;
    double Duration;
    std::optional<double> Done;
    double AtSeconds;
    const char* Expected;
};

void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.Name;
}

class LineWithProgressTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineWithProgressTest, AddsTheShareOfTheKnownDuration)
{
    const LineCase& c = GetParam();
    FakeClock clock;
    ProgressEstimate estimate(clock.Function());
    clock.Set(c.AtSeconds);
    EXPECT_EQ(LineWithProgress(QStringLiteral("Converting video format 1024kb"), c.Duration, c.Done, estimate),
              QString::fromLatin1(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineWithProgressTest,
    ::testing::Values(
        LineCase{"Known", 100, 43.0, 60, "Converting video format 1024kb (43%, 1:20 left)"},
        LineCase{"KnownEarly", 100, 43.0, 1, "Converting video format 1024kb (43%)"},
        LineCase{"LongSource", 7200, 720.0, 600, "Converting video format 1024kb (10%, 1:30:00 left)"},
        LineCase{"NoTimeAtTheStart", 100, std::nullopt, 5, "Converting video format 1024kb (0%)"},
        LineCase{"TimeBeyondDuration", 10, 12.5, 5, "Converting video format 1024kb (99%, 0:00 left)"},
        LineCase{"TimeTooSmallForATimeLeft", 100, 6e-103, 10, "Converting video format 1024kb (0%)"},
        LineCase{"UnknownDuration", 0, 43.0, 60, "Converting video format 1024kb"},
        LineCase{"NegativeDuration", -1, 43.0, 60, "Converting video format 1024kb"},
        LineCase{"NotANumberDuration", notANumber, 43.0, 60, "Converting video format 1024kb"},
        LineCase{"InfiniteDuration", std::numeric_limits<double>::infinity(), 43.0, 60,
                 "Converting video format 1024kb"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(LineWithProgress, AChunkWithoutTimeKeepsTheLastShare)
{
    FakeClock clock;
    ProgressEstimate estimate(clock.Function());
    clock.Set(60);
    const QString line = QStringLiteral("Converting audio format 512kb");
    EXPECT_EQ(LineWithProgress(line, 100, 43.0, estimate), QStringLiteral("Converting audio format 512kb (43%, 1:20 left)"));
    clock.Set(90);
    EXPECT_EQ(LineWithProgress(line, 100, std::nullopt, estimate),
              QStringLiteral("Converting audio format 512kb (43%, 1:20 left)"));
}

TEST(LineWithProgress, UnknownDurationLeavesTheEstimateAlone)
{
    FakeClock clock;
    ProgressEstimate estimate(clock.Function());
    clock.Set(60);
    LineWithProgress(QStringLiteral("Converting video format 1kb"), 0, 30.0, estimate);
    EXPECT_EQ(estimate.Percent(), std::nullopt);
}

// ---- MEncoder's flash value --------------------------------------------------------------------

struct FlashCase {
    const char* Name;
    const char* Value;
    double AtSeconds;
    const char* Expected;
    std::optional<int> Percent;  // what the estimate then holds
};

void PrintTo(const FlashCase& c, std::ostream* out)
{
    *out << c.Name;
}

class FlashTimeLeftTest : public ::testing::TestWithParam<FlashCase> {};

TEST_P(FlashTimeLeftTest, PutsTheTimeLeftInsideTheParentheses)
{
    const FlashCase& c = GetParam();
    FakeClock clock;
    ProgressEstimate estimate(clock.Function());
    clock.Set(c.AtSeconds);
    EXPECT_EQ(FlashValueWithTimeLeft(QString::fromLatin1(c.Value), estimate), QString::fromLatin1(c.Expected));
    EXPECT_EQ(estimate.Percent(), c.Percent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlashTimeLeftTest,
    ::testing::Values(
        FlashCase{"IssueExample", "(43%)", 60, "(43%, 1:20 left)", 43},
        FlashCase{"InnerBlankStays", "( 5%)", 10, "( 5%, 3:10 left)", 5},
        FlashCase{"WideBlankStays", "( 40%)", 4, "( 40%, 0:06 left)", 40},
        FlashCase{"BeforeTwoSeconds", "(43%)", 1.5, "(43%)", 43},
        FlashCase{"NothingDone", "( 0%)", 30, "( 0%)", 0},
        FlashCase{"Whole", "(100%)", 30, "(100%, 0:00 left)", 99},
        FlashCase{"NotAPercent", "(abc%)", 60, "(abc%)", std::nullopt},
        FlashCase{"NoParentheses", "43%", 60, "43%", std::nullopt},
        FlashCase{"TextAfterPercent", "(4 3%)", 60, "(4 3%)", std::nullopt},
        FlashCase{"Empty", "", 60, "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Captured output of the real tools -----------------------------------------------------------

// The reports of a capture, each a chunk that ends with its carriage return: a run at the source's
// own pace delivers them one by one. The set-up text before them is left out (the test source's
// arguments hold a "size=" of their own).
std::vector<QString> Reports(const std::string& bytes)
{
    std::vector<QString> reports;
    std::size_t begin = bytes.find("frame=");
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\r', begin);
        end = end == std::string::npos ? bytes.size() : end + 1;
        reports.push_back(QString::fromLocal8Bit(bytes.data() + begin, static_cast<qsizetype>(end - begin)));
        begin = end;
    }
    return reports;
}

// ffmpeg-5.1-psp-realtime-output.txt, combined stdout and stderr of
//   ffmpeg -nostdin -y -re -f lavfi -i testsrc=duration=4:size=320x240:rate=25 -f lavfi -i sine=duration=4
//          -c:v libx264 -profile:v main -pix_fmt yuv420p -s 480x272 -c:a aac -f psp out.mp4
// A 4 s source read at its own pace, so a report comes every half second; x264's look-ahead keeps
// "time=" at 0 for the first two seconds.
TEST(ProgressCapture, FFmpegReportsAtTheirPaceGiveTheLinesShown)
{
    const std::vector<QString> reports = Reports(test::ReadCapture("ffmpeg-5.1-psp-realtime-output.txt"));
    const std::vector<const char*> expected = {
        "Converting video format 0kb (0%)",
        "Converting video format 0kb (0%)",
        "Converting video format 0kb (0%)",
        "Converting video format 0kb (0%)",
        "Converting video format 0kb (1%, 2:12 left)",
        "Converting video format 0kb (15%, 0:15 left)",
        "Converting video format 0kb (27%, 0:09 left)",
        "Converting video format 0kb (40%, 0:06 left)",
        "Converting video format 64kb (99%, 0:00 left)",
    };
    ASSERT_EQ(reports.size(), expected.size());
    FakeClock clock;
    ProgressEstimate estimate(clock.Function());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE("report " + std::to_string(i));
        clock.Set(0.5 * static_cast<double>(i));
        const std::optional<QString> size = SizeProgressValue(reports[i]);
        ASSERT_TRUE(size);
        const QString line = QStringLiteral("Converting video format ") + *size;
        EXPECT_EQ(LineWithProgress(line, 4.0, LastTimeSeconds(reports[i]), estimate), QString::fromLatin1(expected[i]));
    }
}

// mencoder-1.5-output.txt in the pipe reader's 1024-byte chunks, one a second.
TEST(ProgressCapture, MEncoderChunksGetTheTimeLeft)
{
    const std::string capture = test::ReadCapture("mencoder-1.5-output.txt");
    ASSERT_FALSE(capture.empty());
    const std::vector<std::optional<QString>> expected = {
        std::nullopt,
        QStringLiteral("( 5%)"),
        QStringLiteral("( 5%, 0:38 left)"),
        QStringLiteral("( 8%, 0:35 left)"),
        QStringLiteral("(11%, 0:33 left)"),
    };
    FakeClock clock;
    ProgressEstimate estimate(clock.Function());
    std::size_t chunk = 0;
    for (std::size_t at = 0; at < capture.size(); at += 1024, ++chunk) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        ASSERT_LT(chunk, expected.size());
        clock.Set(static_cast<double>(chunk));
        const std::string bytes = capture.substr(at, 1024);
        const QString text = QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
        const std::optional<QString> value = FlashProgressValue(RemoveConverterNoise(text));
        std::optional<QString> shown;
        if (value)
            shown = FlashValueWithTimeLeft(*value, estimate);
        EXPECT_EQ(shown, expected[chunk]);
    }
    EXPECT_EQ(chunk, expected.size());
}

}  // namespace
}  // namespace clipora
