// What the prober's answers say about a source: real answers of Debian's ffprobe 5.1 for the kinds
// of files the job treats differently, and answers that are no answer.
#include "media/SourceProbe.h"

#include <QFile>
#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

QByteArray Captured(const QString& name)
{
    QFile file(QStringLiteral(CLIPORA_TEST_DATA) + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

struct Answer {
    const char* Case;
    QByteArray Json;
    std::optional<SourceStreams> Expected;
};

TEST(SourceProbeTest, ReadsWhatTheSourceHoldsFromTheProbersAnswer)
{
    const std::vector<Answer> answers = {
        {"video without sound", Captured("ffprobe-5.1-video-without-sound.json"), SourceStreams{true, false, false, 3.0}},
        {"MP3: the sound alone", Captured("ffprobe-5.1-mp3.json"), SourceStreams{false, false, true, 3.030204}},
        {"MP3 with a cover: the picture is no video", Captured("ffprobe-5.1-mp3-with-cover.json"),
         SourceStreams{false, true, true, 3.030204}},
        {"two sound tracks", Captured("ffprobe-5.1-two-audio-tracks.json"), SourceStreams{true, false, true, 3.023}},
        {"a raw stream of unknown length", Captured("ffprobe-5.1-raw-h264-no-duration.json"),
         SourceStreams{true, false, false, std::nullopt}},
        {"an unreadable file", Captured("ffprobe-5.1-unreadable.json"), std::nullopt},
        {"no JSON", "Input #0, mov,mp4 from 'x.mp4':", std::nullopt},
        {"an empty answer", "", std::nullopt},
        {"streams that are no list", R"({"streams": {"codec_type": "audio"}})", std::nullopt},
        {"a duration that is no number", R"({"streams": [{"codec_type": "audio"}], "format": {"duration": "N/A"}})",
         SourceStreams{false, false, true, std::nullopt}},
        {"a duration of nothing", R"({"streams": [{"codec_type": "video"}], "format": {"duration": "0.000000"}})",
         SourceStreams{true, false, false, std::nullopt}},
        {"subtitles and data only", R"({"streams": [{"codec_type": "subtitle"}, {"codec_type": "data"}]})",
         SourceStreams{false, false, false, std::nullopt}},
    };
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.Case);
        const std::optional<SourceStreams> found = ParseProbeOutput(answer.Json);
        ASSERT_EQ(found.has_value(), answer.Expected.has_value());
        if (!found)
            continue;
        EXPECT_EQ(found->Video, answer.Expected->Video);
        EXPECT_EQ(found->CoverArt, answer.Expected->CoverArt);
        EXPECT_EQ(found->Audio, answer.Expected->Audio);
        ASSERT_EQ(found->Seconds.has_value(), answer.Expected->Seconds.has_value());
        if (found->Seconds) {
            EXPECT_DOUBLE_EQ(*found->Seconds, *answer.Expected->Seconds);
        }
    }
}

TEST(SourceProbeTest, TheProberIsTheBundledOneAndTheSourceOneArgument)
{
    for (const QString& input : {QString("/v/clip.mp4"), QString("-i /etc/passwd"), QString("/v/a \"b\".mp3")}) {
        const QStringList argv = ProbeCommand("/app/", input);
        EXPECT_EQ(argv.first(), "/app/ffprobe");
        ASSERT_EQ(argv.count(input), 1);
        EXPECT_EQ(argv.at(argv.indexOf(input) - 1), "-i");
        EXPECT_EQ(argv.indexOf(input), argv.size() - 1);
    }
}

}  // namespace
}  // namespace clipora
