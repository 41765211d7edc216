#include "media/ProgressParse.h"
#include "support/Captures.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace clipora {
namespace {

struct ParseCase {
    const char* Name;
    QString Text;
    std::optional<QString> Expected;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.Name;
}

// ---- MEncoder's percentage -------------------------------------------------------------------

class FlashProgressTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FlashProgressTest, PicksThePercentageInParentheses)
{
    EXPECT_EQ(FlashProgressValue(GetParam().Text), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlashProgressTest,
    ::testing::Values(
        ParseCase{"BlanksAroundStatus", QStringLiteral("  77f (12%)  "), QStringLiteral("(12%)")},
        ParseCase{"InnerBlankStays", QStringLiteral("f ( 5%) "), QStringLiteral("( 5%)")},
        ParseCase{"DebianStatusLine",
                  QStringLiteral("Pos:   1.2s     30f ( 40%)  0.00fps Trem:   0min   0mb  A-V:0.079 [176:75]\r"),
                  QStringLiteral("( 40%)")},
        ParseCase{"ControlCharactersTrimmed", QStringLiteral("\r\n\tf (100%) \r"), QStringLiteral("(100%)")},
        ParseCase{"FirstStatusWins", QStringLiteral("1f ( 1%) \r2f ( 2%) \r"), QStringLiteral("( 1%)")},
        ParseCase{"EndMarkerOnlyBeforeBegin", QStringLiteral("(3%) then 4f (5%)"), std::nullopt},
        ParseCase{"NoBlankAfterPercent", QStringLiteral("10f (12%)"), std::nullopt},
        ParseCase{"MarkerCutAtChunkEnd", QStringLiteral("Pos:   0.1s      3f ( 5"), std::nullopt},
        ParseCase{"NoMarkers", QStringLiteral("Writing header...\n"), std::nullopt},
        ParseCase{"Empty", QString(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- FFmpeg's output size --------------------------------------------------------------------

class SizeProgressTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SizeProgressTest, PicksTheSizeBeforeTime)
{
    EXPECT_EQ(SizeProgressValue(GetParam().Text), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SizeProgressTest,
    ::testing::Values(
        ParseCase{"LowerCasedAndTrimmed", QStringLiteral("size=    1024kB time=10.00"), QStringLiteral("1024kb")},
        ParseCase{"NothingBetween", QStringLiteral("size=time="), QString()},
        ParseCase{"OnlyBlanksBetween", QStringLiteral("size=    time=00:00:01.00"), QString()},
        ParseCase{"LastReportOfVideo",
                  QStringLiteral("frame=  374 fps=182 q=-1.0 Lsize=    1675kB time=00:00:15.12 bitrate= 907.0kbits/s"),
                  QStringLiteral("1675kb")},
        ParseCase{"OnlyAsciiLettersLowered", QStringLiteral("size= 12KB \u00C9 time="), QStringLiteral("12kb \u00C9")},
        ParseCase{"NotAvailable", QStringLiteral("size=N/A time=00:00:00.00"), QStringLiteral("n/a")},
        ParseCase{"NoTimeAfterSize", QStringLiteral("time=00:00:01.00 size=  12kB"), std::nullopt},
        ParseCase{"MarkerCutAtChunkEnd", QStringLiteral("frame=  309 q=21.0 size=    1024kB t"), std::nullopt},
        ParseCase{"NoMarkers", QStringLiteral("Press [q] to stop, [?] for help\n"), std::nullopt},
        ParseCase{"Empty", QString(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- FFmpeg's time done ----------------------------------------------------------------------

struct TimeCase {
    const char* Name;
    QString Text;
    std::optional<double> Expected;
};

void PrintTo(const TimeCase& c, std::ostream* out)
{
    *out << c.Name;
}

class LastTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(LastTimeTest, ReadsTheLastCompleteTimeField)
{
    EXPECT_EQ(LastTimeSeconds(GetParam().Text), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastTimeTest,
    ::testing::Values(
        TimeCase{"Report", QStringLiteral("frame=  100 fps=25 size=    1024kB time=00:00:04.00 bitrate= 1.0kbits/s"), 4.0},
        TimeCase{"HoursMinutesFraction", QStringLiteral("time=01:02:03.50 "), 3723.5},
        TimeCase{"MoreThanTwoHourDigits", QStringLiteral("time=100:00:00.00"), 360000.0},
        TimeCase{"NoFraction", QStringLiteral("time=00:00:05 bitrate="), 5.0},
        TimeCase{"LastOfSeveral", QStringLiteral("time=00:00:01.00 \r time=00:00:02.50 \r"), 2.5},
        TimeCase{"CutFieldLeavesTheOneBefore", QStringLiteral("time=00:00:01.00 \rframe= 9 size= 1kB time=00:0"), 1.0},
        TimeCase{"CutFractionCountsAsRead", QStringLiteral("time=00:00:07.5"), 7.5},
        TimeCase{"Negative", QStringLiteral("size=       0kB time=-577014:32:22.77 bitrate=  -0.0kbits/s"), std::nullopt},
        TimeCase{"NegativeAfterRead", QStringLiteral("time=00:00:01.00 \r time=-00:00:00.02 "), std::nullopt},
        TimeCase{"NotAvailable", QStringLiteral("size=N/A time=N/A bitrate=N/A"), std::nullopt},
        TimeCase{"NotAvailableAfterRead", QStringLiteral("time=00:00:03.00 \r time=N/A "), std::nullopt},
        TimeCase{"NoDigits", QStringLiteral("time=xx:yy:zz"), std::nullopt},
        TimeCase{"MarkerOnly", QStringLiteral("time="), std::nullopt},
        TimeCase{"NoMarker", QStringLiteral("Press [q] to stop, [?] for help\n"), std::nullopt},
        TimeCase{"Empty", QString(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- MEncoder's banner and notices -----------------------------------------------------------

struct NoiseCase {
    const char* Name;
    QString Text;
    QString Expected;
};

void PrintTo(const NoiseCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ConverterNoiseTest : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(ConverterNoiseTest, RemovesFirstOccurrenceOfEach)
{
    EXPECT_EQ(RemoveConverterNoise(GetParam().Text), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterNoiseTest,
    ::testing::Values(
        NoiseCase{"Banner", QStringLiteral("MEncoder 1.0rc2-4.2.1 (C) 2000-2007 MPlayer Team\nPos: 1f (1%) "),
                  QStringLiteral("\nPos: 1f (1%) ")},
        NoiseCase{"SecondSkippingStays", QStringLiteral("a Skipping frame! b Skipping frame! c"),
                  QStringLiteral("a  b Skipping frame! c")},
        NoiseCase{"AllThreeOnce",
                  QStringLiteral("1 duplicate frame(s)!MEncoder 1.0rc2-4.2.1 (C) 2000-2007 MPlayer Team"
                                 "Skipping frame!1 duplicate frame(s)!"),
                  QStringLiteral("1 duplicate frame(s)!")},
        NoiseCase{"CaseMatters", QStringLiteral("skipping frame! 1 DUPLICATE FRAME(S)!"),
                  QStringLiteral("skipping frame! 1 DUPLICATE FRAME(S)!")},
        // Removing the notice joins what stood around it; the markers are sought afterwards.
        NoiseCase{"JoinsAroundNotice", QStringLiteral("30fSkipping frame! (40%) "), QStringLiteral("30f (40%) ")},
        NoiseCase{"TodaysBannerIsNotNoise", QStringLiteral("MEncoder UNKNOWN-12 (C) 2000-2023 MPlayer Team"),
                  QStringLiteral("MEncoder UNKNOWN-12 (C) 2000-2023 MPlayer Team")}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ConverterNoise, NoticeBetweenMarkersNoLongerHidesTheValue)
{
    const QString text = QStringLiteral("Pos: 0.4s 9fSkipping frame! ( 3%) ");
    EXPECT_EQ(FlashProgressValue(text), std::nullopt);
    EXPECT_EQ(FlashProgressValue(RemoveConverterNoise(text)), QStringLiteral("( 3%)"));
}

// ---- Captured output of the real tools --------------------------------------------------------
// Combined stdout and stderr of Debian 12's tools, byte for byte (carriage returns included):
//   mencoder-1.5-output.txt     mencoder in.flv -o out.avi -vf pp=lb -oac mp3lame -ovc lavc
//                               (a 15 s, 89 MB FLV; the first 5 KiB of the run)
//   ffmpeg-5.1-psp-output.txt   ffmpeg -y -i in.avi -f psp -c:v libx264 -profile:v baseline ...
//   ffmpeg-5.1-mp3-output.txt   ffmpeg -y -i in.avi out.mp3 (a 15 min clip)

// The capture cut the way the pipe reader delivers it: 1024-byte chunks, each decoded alone.
std::vector<QString> Chunks(const std::string& bytes)
{
    std::vector<QString> chunks;
    for (std::size_t at = 0; at < bytes.size(); at += 1024) {
        const std::string chunk = bytes.substr(at, 1024);
        chunks.push_back(QString::fromLocal8Bit(chunk.data(), static_cast<qsizetype>(chunk.size())));
    }
    return chunks;
}

struct CaptureCase {
    const char* Name;
    const char* File;
    std::vector<std::optional<QString>> Flash;  // per chunk, after the noise is removed
    std::vector<std::optional<QString>> Size;   // per chunk
};

void PrintTo(const CaptureCase& c, std::ostream* out)
{
    *out << c.Name;
}

class CaptureTest : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(CaptureTest, ChunksGiveTheStatusTheyHold)
{
    const CaptureCase& c = GetParam();
    const std::string capture = test::ReadCapture(c.File);
    ASSERT_FALSE(capture.empty()) << c.File;
    const std::vector<QString> chunks = Chunks(capture);
    ASSERT_EQ(chunks.size(), c.Flash.size());
    ASSERT_EQ(chunks.size(), c.Size.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        SCOPED_TRACE("chunk " + std::to_string(i));
        EXPECT_EQ(FlashProgressValue(RemoveConverterNoise(chunks[i])), c.Flash[i]);
        EXPECT_EQ(SizeProgressValue(chunks[i]), c.Size[i]);
    }
}

const std::optional<QString> none;

INSTANTIATE_TEST_SUITE_P(
    RealTools, CaptureTest,
    ::testing::Values(
        // Chunk 0 is the banner and set-up; chunk 1 ends inside "3f ( 5" but an earlier status is
        // whole; chunk 2 starts with the cut remainder "%)  0.00fps" and its first whole status
        // decides; chunk 4 holds "Skipping frame!".
        CaptureCase{"MEncoder", "mencoder-1.5-output.txt",
                    {none, QStringLiteral("( 5%)"), QStringLiteral("( 5%)"), QStringLiteral("( 8%)"),
                     QStringLiteral("(11%)")},
                    {none, none, none, none, none}},
        // Chunk 3 holds the first report and ends inside "size=    1024kB t"; chunk 4 starts with
        // the cut "ime=" and then holds the last report ("Lsize=").
        CaptureCase{"FFmpegPsp", "ffmpeg-5.1-psp-output.txt",
                    {none, none, none, none, none, none},
                    {none, none, none, QStringLiteral("0kb"), QStringLiteral("1675kb"), none}},
        // Chunk 2 ends inside "size=    6656"; chunk 3's first whole report is the last one,
        // which an audio-only run writes without "L".
        CaptureCase{"FFmpegMp3", "ffmpeg-5.1-mp3-output.txt",
                    {none, none, none, none},
                    {none, none, QStringLiteral("0kb"), QStringLiteral("7032kb")}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The time done per chunk: chunk 3 of the PSP run ends inside the report of 12.88 s, so the one
// before it is the last complete one; MEncoder writes no "time=" at all.
TEST(CaptureTimes, ChunksGiveTheLastCompleteTimeTheyHold)
{
    struct Capture {
        const char* File;
        std::vector<std::optional<double>> Time;  // per chunk
    };
    const std::optional<double> noTime;
    const Capture captures[] = {
        {"ffmpeg-5.1-psp-output.txt", {noTime, noTime, noTime, 8.76, 15.12, noTime}},
        {"ffmpeg-5.1-mp3-output.txt", {noTime, noTime, 747.57, 900.05}},
        {"mencoder-1.5-output.txt", {noTime, noTime, noTime, noTime, noTime}},
    };
    for (const Capture& capture : captures) {
        SCOPED_TRACE(capture.File);
        const std::vector<QString> chunks = Chunks(test::ReadCapture(capture.File));
        ASSERT_EQ(chunks.size(), capture.Time.size());
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            SCOPED_TRACE("chunk " + std::to_string(i));
            const std::optional<double> time = LastTimeSeconds(chunks[i]);
            ASSERT_EQ(time.has_value(), capture.Time[i].has_value());
            if (time) {
                EXPECT_DOUBLE_EQ(*time, *capture.Time[i]);
            }
        }
    }
}

// Every cut of a status report before its end marker is complete gives no value, never a part of
// the report; once the marker is whole, the full value appears.
TEST(CaptureCuts, CutReportsGiveNoValue)
{
    struct Cut {
        const char* File;
        const char* Report;  // a report of the capture, from its begin marker on
        std::optional<QString> (*Parse)(const QString&);
        QString Value;
    };
    const Cut cuts[] = {
        {"mencoder-1.5-output.txt", "f ( 5%) ", &FlashProgressValue, QStringLiteral("( 5%)")},
        {"ffmpeg-5.1-psp-output.txt", "size=    1024kB time=", &SizeProgressValue, QStringLiteral("1024kb")},
        {"ffmpeg-5.1-mp3-output.txt", "size=    7032kB time=", &SizeProgressValue, QStringLiteral("7032kb")},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.File);
        const std::string capture = test::ReadCapture(cut.File);
        const std::size_t report = capture.find(cut.Report);
        ASSERT_NE(report, std::string::npos);
        const std::size_t whole = report + std::string(cut.Report).size();
        for (std::size_t end = report; end <= whole; ++end) {
            const QString piece = QString::fromLocal8Bit(capture.substr(report, end - report));
            SCOPED_TRACE(piece.toStdString());
            if (end < whole)
                EXPECT_EQ(cut.Parse(piece), std::nullopt);
            else
                EXPECT_EQ(cut.Parse(piece), cut.Value);
        }
    }
}

}  // namespace
}  // namespace clipora
