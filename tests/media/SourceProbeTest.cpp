// What the prober's answers say about a source: real answers of Debian's ffprobe 5.1 for the kinds
// of files the job treats differently, a source whose reader was refused, and answers that are no
// answer.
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
        {"a missing file", Captured("ffprobe-5.1-missing.json"), std::nullopt},
        {"an error of another kind", R"({"error": {"code": -1094995529, "string": "Invalid data found"}})",
         std::nullopt},
        {"an error as clipora-probe words it", R"({"error": "cannot open: Invalid argument"})", std::nullopt},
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

TEST(SourceProbeTest, TheProberIsTheBundledOneAndTheSourceOneArgumentOpenedOnlyByTheReadersListed)
{
    const QString formats = "mov,matroska";
    for (const QString& input : {QString("/v/clip.mp4"), QString("-i /etc/passwd"), QString("/v/a \"b\".mp3")}) {
        const QStringList argv = ProbeCommand("/app/", input, formats);
        EXPECT_EQ(argv.first(), "/app/ffprobe");
        ASSERT_EQ(argv.count(input), 1);
        EXPECT_EQ(argv.at(argv.indexOf(input) - 1), "-i");
        EXPECT_EQ(argv.indexOf(input), argv.size() - 1);
        // The list applies to the input after it.
        EXPECT_EQ(argv.mid(argv.size() - 4, 2), (QStringList{"-format_whitelist", formats}));
        EXPECT_TRUE(argv.contains("-show_error")) << "a refusal would not be told";
    }
}

struct Refusal {
    const char* Case;
    QByteArray Json;
    bool NamesOtherFiles;   // else: no answer
};

// A refusal of the source's reader is an answer apart from "could not say": the source names other
// files, and nothing else of it is known.
TEST(SourceProbeTest, ASourceWhoseReaderOpensOtherFilesIsToldApartFromOneThatCouldNotBeRead)
{
    const std::vector<Refusal> refusals = {
        {"FFmpeg's prober: the reader was refused, unnamed", Captured("ffprobe-5.1-playlist-refused.json"), true},
        {"clipora-probe: a playlist", R"({"error": {"code": -22, "string": "Invalid argument"},
                                          "format": {"format_name": "hls"}})", true},
        {"clipora-probe: a list of files", R"({"error": {"code": -22}, "format": {"format_name": "concat"}})", true},
        {"clipora-probe: a reader of one file off a narrower list",
         R"({"error": {"code": -22}, "format": {"format_name": "mov,mp4,m4a,3gp,3g2,mj2"}})", false},
        {"another error", R"({"error": {"code": -2}, "format": {"format_name": "hls"}})", false},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.Case);
        const std::optional<SourceStreams> found = ParseProbeOutput(refusal.Json);
        ASSERT_EQ(found.has_value(), refusal.NamesOtherFiles);
        if (!found)
            continue;
        SourceStreams expected;
        expected.NamesOtherFiles = true;
        EXPECT_EQ(*found, expected);
    }
    const std::optional<SourceStreams> film = ParseProbeOutput(Captured("ffprobe-5.1-film-tracks.json"));
    ASSERT_TRUE(film);
    EXPECT_FALSE(film->NamesOtherFiles);
}

struct Lasting {
    const char* Case;
    QByteArray Json;
    std::optional<double> Seconds;
};

QByteArray LastingAnswer(const char* container, const char* video, const char* audio)
{
    const auto stream = [](const char* type, const char* seconds) {
        return QByteArray(R"({"codec_type": ")") + type + "\"" + (seconds ? QByteArray(", ") + seconds : "") + "}";
    };
    return R"({"streams": [)" + stream("video", video) + ", " + stream("audio", audio) +
           R"(, {"codec_type": "subtitle", "duration": "4294967.295000"}], "format": {"duration": ")" + container + "\"}}";
}

// A muxer that writes a subtitle "until the next one" gives the container the subtitle's 2^32 ms;
// FFmpeg converts the picture and the sound, and the room and the progress count those.
TEST(SourceProbeTest, AContainerFarLongerThanItsLongestSoundOrPictureLastsAsLongAsThatStream)
{
    const std::vector<Lasting> cases = {
        {"Matroska's tracks, their length in their tags (real answer)", Captured("ffprobe-5.1-until-the-next-subtitle.json"),
         8.023},
        {"lengths the prober computed", LastingAnswer("4294967.295000", R"("duration": "8.000000")",
                                                      R"("duration": "9.500000")"),
         9.5},
        {"a computed length before the tags' word",
         LastingAnswer("4294967.295000", R"("duration": "7.000000", "tags": {"DURATION": "00:00:09.000000000"})",
                       nullptr),
         7.0},
        {"a little longer than its streams: the container's word",
         LastingAnswer("12.000000", R"("duration": "10.000000")", nullptr), 12.0},
        {"twice as long but by less than a minute: the container's word",
         LastingAnswer("50.000000", R"("duration": "20.000000")", nullptr), 50.0},
        {"a minute longer but less than twice: the container's word",
         LastingAnswer("7200.000000", R"("duration": "7000.000000")", nullptr), 7200.0},
        {"streams of no length: the container's word", LastingAnswer("4294967.295000", nullptr, nullptr), 4294967.295},
        {"tags that are no clock", LastingAnswer("4294967.295000", R"("tags": {"DURATION": "8 s"})", R"("duration": "N/A")"),
         4294967.295},
    };
    for (const Lasting& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::optional<SourceStreams> found = ParseProbeOutput(c.Json);
        ASSERT_TRUE(found);
        ASSERT_TRUE(found->Seconds);
        EXPECT_NEAR(*found->Seconds, *c.Seconds, 1e-6);
    }

    // A stream's length stands in for a container that gives none; a cover picture's is no length.
    const std::optional<SourceStreams> raw = ParseProbeOutput(
        R"({"streams": [{"codec_type": "video", "tags": {"DURATION": "1193:02:47.295000000"},
                         "disposition": {"attached_pic": 1}},
                        {"codec_type": "audio", "duration": "3.500000"}]})");
    ASSERT_TRUE(raw && raw->Seconds);
    EXPECT_DOUBLE_EQ(*raw->Seconds, 3.5);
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

    // A codec's name reaches the log: what is none of FFmpeg's names is read as an unknown codec.
    const std::optional<SourceStreams> odd = ParseProbeOutput(
        R"({"streams": [{"codec_type": "subtitle", "codec_name": "ass\nthe next line"},
                        {"codec_type": "subtitle", "codec_name": "hdmv_pgs_subtitle"}, {"codec_type": "subtitle"}]})");
    ASSERT_TRUE(odd);
    ASSERT_EQ(odd->Subtitles.size(), 3u);
    EXPECT_EQ(odd->Subtitles[0].Codec, "unknown");
    EXPECT_EQ(odd->Subtitles[1].Codec, "hdmv_pgs_subtitle");
    EXPECT_EQ(odd->Subtitles[2].Codec, "");
}

}  // namespace
}  // namespace clipora
