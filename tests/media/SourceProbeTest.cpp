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

SourceStreams Holding(bool video, bool cover, bool audio, std::optional<double> seconds)
{
    SourceStreams streams;
    streams.Video = video;
    streams.CoverArt = cover;
    streams.Audio = audio;
    streams.Seconds = seconds;
    return streams;
}

struct Answer {
    const char* Case;
    QByteArray Json;
    std::optional<SourceStreams> Expected;
};

TEST(SourceProbeTest, ReadsWhatTheSourceHoldsFromTheProbersAnswer)
{
    const std::vector<Answer> answers = {
        {"video without sound", Captured("ffprobe-5.1-video-without-sound.json"), Holding(true, false, false, 3.0)},
        {"MP3: the sound alone", Captured("ffprobe-5.1-mp3.json"), Holding(false, false, true, 3.030204)},
        {"MP3 with a cover: the picture is no video", Captured("ffprobe-5.1-mp3-with-cover.json"),
         Holding(false, true, true, 3.030204)},
        {"two sound tracks", Captured("ffprobe-5.1-two-audio-tracks.json"), Holding(true, false, true, 3.023)},
        {"a raw stream of unknown length", Captured("ffprobe-5.1-raw-h264-no-duration.json"),
         Holding(true, false, false, std::nullopt)},
        {"an unreadable file", Captured("ffprobe-5.1-unreadable.json"), std::nullopt},
        {"no JSON", "Input #0, mov,mp4 from 'x.mp4':", std::nullopt},
        {"an empty answer", "", std::nullopt},
        {"streams that are no list", R"({"streams": {"codec_type": "audio"}})", std::nullopt},
        {"a duration that is no number", R"({"streams": [{"codec_type": "audio"}], "format": {"duration": "N/A"}})",
         Holding(false, false, true, std::nullopt)},
        {"a duration of nothing", R"({"streams": [{"codec_type": "video"}], "format": {"duration": "0.000000"}})",
         Holding(true, false, false, std::nullopt)},
        {"subtitles and data only", R"({"streams": [{"codec_type": "subtitle"}, {"codec_type": "data"}]})",
         Holding(false, false, false, std::nullopt)},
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

TEST(SourceProbeTest, ReadsTheSoundAndSubtitleTracksWithTheirLanguagesAndMarks)
{
    const std::optional<SourceStreams> film = ParseProbeOutput(Captured("ffprobe-5.1-film-tracks.json"));
    ASSERT_TRUE(film);
    EXPECT_TRUE(film->Video);
    EXPECT_TRUE(film->Audio);
    const std::vector<AudioTrack> sound = {{0, "eng", false, 48000}, {1, "jpn", true, 44100}};
    EXPECT_EQ(film->AudioTracks, sound);
    const std::vector<SubtitleTrack> subtitles = {{0, "", "subrip", "eng", false, false},
                                                  {1, "", "ass", "fre", false, true}};
    EXPECT_EQ(film->Subtitles, subtitles);

    // An MP3's cover is no subtitle and no sound; its place among the video streams is kept.
    const std::optional<SourceStreams> cover = ParseProbeOutput(
        R"({"streams": [{"codec_type": "video"}, {"codec_type": "audio", "sample_rate": "oops"},
                        {"codec_type": "video", "disposition": {"attached_pic": 1}}]})");
    ASSERT_TRUE(cover);
    EXPECT_TRUE(cover->CoverArt);
    EXPECT_EQ(cover->CoverIndex, 1);
    ASSERT_EQ(cover->AudioTracks.size(), 1u);
    EXPECT_EQ(cover->AudioTracks.front().SampleRate, 0);
    EXPECT_TRUE(cover->Subtitles.empty());
}

}  // namespace
}  // namespace clipora
