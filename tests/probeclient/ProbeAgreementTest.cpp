// clipora-probe says of real files what FFmpeg's own prober says of them: the same tracks, languages,
// marks, cover and sample rates, and the same duration give or take a millisecond; that a playlist,
// a manifest or a list of files names other files; that a file it cannot read has no answer. The
// files are made here with FFmpeg, small and short.
#include "media/InputFormats.h"
#include "probeclient/ProbeService.h"
#include "process/HelperTool.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"
#include "support/ToolFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace clipora {
namespace {

using namespace std::chrono_literals;

struct Made {
    const char* Case;
    QString Name;
    QStringList Arguments;   // FFmpeg's, between its inputs and the output; "@" stands for the folder
};

const QStringList Picture = {"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=1"};
const QStringList Tone = {"-f", "lavfi", "-i", "sine=f=440:d=1"};
const QStringList LowTone = {"-f", "lavfi", "-i", "sine=f=220:r=22050:d=1"};

QStringList Join(std::initializer_list<QStringList> parts)
{
    QStringList all;
    for (const QStringList& part : parts)
        all += part;
    return all;
}

const std::vector<Made> Files = {
    {"two sound tracks with languages, the second the default", "tracks.mkv",
     Join({Picture, Tone, LowTone,
           {"-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a", "aac", "-metadata:s:a:0", "language=eng",
            "-metadata:s:a:1", "language=jpn", "-disposition:a:0", "0", "-disposition:a:1", "default"}})},
    {"a video without sound", "muted.mp4", Join({Picture, {"-c:v", "mpeg4"}})},
    {"an MP3", "song.mp3", Join({Tone, {"-c:a", "libmp3lame"}})},
    {"an MP3 with a cover", "cover.mp3",
     Join({Tone, {"-f", "lavfi", "-i", "color=red:s=32x32:d=1", "-map", "0", "-map", "1", "-c:a", "libmp3lame",
                  "-c:v", "png", "-frames:v", "1", "-disposition:v", "attached_pic"}})},
    {"subtitles, one the default and one forced", "subtitles.mkv",
     Join({Picture, Tone, {"-i", "@/one.srt", "-i", "@/two.srt", "-map", "0", "-map", "1", "-map", "2", "-map", "3",
                           "-c:v", "mpeg4", "-c:a", "aac", "-c:s", "srt", "-metadata:s:s:0", "language=eng",
                           "-metadata:s:s:1", "language=fre", "-disposition:s:0", "default",
                           "-disposition:s:1", "forced"}})},
    {"a name with a newline in it", "two\nlines.mp3", Join({Tone, {"-c:a", "libmp3lame"}})},
    // The everyday kinds of download, each opened by a reader of the single-file list.
    {"WebM", "clip.webm", Join({Picture, Tone, {"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libopus"}})},
    {"FLV", "clip.flv", Join({Picture, Tone, {"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"}})},
    {"an animated GIF", "moving.gif", Picture},
    {"WAV", "voice.wav", Tone},
    {"MPEG-TS", "clip.ts", Join({Picture, Tone, {"-c:v", "mpeg2video", "-c:a", "mp2"}})},
    {"AVI", "clip.avi", Join({Picture, Tone, {"-c:v", "mpeg4", "-c:a", "libmp3lame"}})},
    {"Ogg", "song.ogg", Join({Tone, {"-c:a", "libvorbis"}})},
    {"FLAC", "song.flac", Tone},
    {"M4A", "song.m4a", Join({Tone, {"-c:a", "aac"}})},
    {"AAC without a container", "song.aac", Join({Tone, {"-c:a", "aac"}})},
    // A muxer's subtitle "until the next one": the header lasts 2^32 ms, the streams 1 s.
    {"a container far longer than its streams", "until-the-next.mkv",
     Join({Picture, Tone, {"-i", "@/long.srt", "-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a", "aac",
                           "-c:s", "srt"}})},
};

const Made& MadeAs(const QString& name)
{
    const auto found = std::find_if(Files.begin(), Files.end(), [&](const Made& made) { return made.Name == name; });
    EXPECT_NE(found, Files.end()) << name.toStdString();
    return found != Files.end() ? *found : Files.front();
}

class ProbeAgreementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QByteArray cue = "1\n00:00:00,000 --> 00:00:00,900\nHello\n";
        test::WriteTestFile(Folder.filePath("one.srt"), cue);
        test::WriteTestFile(Folder.filePath("two.srt"), cue);
        test::WriteTestFile(Folder.filePath("long.srt"), "1\n00:00:00,500 --> 1193:02:47,295\nUntil the next\n");
        // FFmpeg's own prober, where there is no clipora-probe.
        ASSERT_TRUE(QFile::remove(FfmpegsTools.Path() + "clipora-probe"));
    }

    bool Make(const Made& made) const
    {
        QStringList argv = {Tools.Path() + "ffmpeg", "-v", "error", "-y"};
        for (const QString& argument : made.Arguments)
            argv << QString(argument).replace("@", Folder.path());
        argv << Folder.filePath(made.Name);
        const HelperToolResult run = RunHelperTool(argv, {60s, {}}, {});
        return run.End == HelperToolEnd::Exited && run.ExitCode == 0;
    }

    // What the prober of `tools` says of `path`, a download unless `formats` names other readers;
    // nothing when it did not answer at all.
    std::optional<std::optional<SourceStreams>> Answer(const test::ToolFolder& tools, const QString& path,
                                                       const QString& formats)
    {
        std::optional<std::optional<SourceStreams>> answer;
        const ProbeTicket ticket = Service.Ask(tools.Path(), path, formats, 30s, Folder.path(),
                                               [&](const std::optional<SourceStreams>& streams) { answer = streams; });
        if (!test::RunUntil([&] { return answer.has_value(); }, 60000))
            return std::nullopt;
        return answer;
    }

    std::optional<SourceStreams> FfmpegsProber(const QString& path, const QString& formats = DownloadFormats())
    {
        return Answer(FfmpegsTools, path, formats).value_or(std::nullopt);
    }

    std::optional<std::optional<SourceStreams>> OwnProber(const QString& path, const QString& formats = DownloadFormats())
    {
        return Answer(Tools, path, formats);
    }

    static QString DownloadFormats() { return InputFormats(InputOrigin::Download, QString()); }

    test::ToolFolder Tools{test::ToolFolder::Tools::Real};
    test::ToolFolder FfmpegsTools{test::ToolFolder::Tools::Real};
    QTemporaryDir Folder;
    ProbeService Service;
};

TEST_F(ProbeAgreementTest, CliporaProbeSaysWhatFfmpegsProberSays)
{
    for (const Made& made : Files) {
        SCOPED_TRACE(made.Case);
        ASSERT_TRUE(Make(made));
        const QString path = Folder.filePath(made.Name);
        const std::optional<SourceStreams> expected = FfmpegsProber(path);
        ASSERT_TRUE(expected) << "FFmpeg's prober could not say";
        const std::optional<std::optional<SourceStreams>> answer = OwnProber(path);
        ASSERT_TRUE(answer) << "clipora-probe did not answer";
        ASSERT_TRUE(*answer) << "clipora-probe could not say";
        SourceStreams found = **answer;
        ASSERT_EQ(found.Seconds.has_value(), expected->Seconds.has_value());
        if (found.Seconds) {
            EXPECT_NEAR(*found.Seconds, *expected->Seconds, 0.001);
            found.Seconds = expected->Seconds;
        }
        EXPECT_EQ(found, *expected);
    }
}

TEST_F(ProbeAgreementTest, BothReadAContainerFarLongerThanItsStreamsAsLongAsItsStreams)
{
    const Made& film = MadeAs("until-the-next.mkv");
    ASSERT_TRUE(Make(film));
    const QString path = Folder.filePath(film.Name);
    for (const std::optional<SourceStreams>& answer : {FfmpegsProber(path), OwnProber(path).value_or(std::nullopt)}) {
        ASSERT_TRUE(answer && answer->Seconds);
        EXPECT_NEAR(*answer->Seconds, 1.0, 0.1);
    }
}

struct Naming {
    const char* Case;
    QString Name;
    QByteArray Content;   // "@" stands for the private file's path
};

// A download that is a playlist, a manifest or a list of files, whatever its name: neither prober
// opens what it names, and both say that it names other files. A playlist the user's own file is
// named as is read, with what it names.
TEST_F(ProbeAgreementTest, BothSayThatAPlaylistOrAListOfFilesNamesOtherFilesAndOpenNeither)
{
    ASSERT_TRUE(Make(MadeAs("tracks.mkv")));
    const QString own = Folder.filePath("tracks.mkv");
    // A manifest FFmpeg writes itself, of the user's file.
    const QString manifest = Folder.filePath("dash/film.mpd");
    ASSERT_TRUE(QDir().mkpath(Folder.filePath("dash")));
    const HelperToolResult dash = RunHelperTool({Tools.Path() + "ffmpeg", "-v", "error", "-y", "-i", own, "-map", "0:v",
                                                 "-c", "copy", "-f", "dash", manifest},
                                                {60s, {}}, {});
    ASSERT_TRUE(dash.End == HelperToolEnd::Exited && dash.ExitCode == 0);
    const std::vector<Naming> lists = {
        {"an HLS playlist named as a video", "holiday.mp4",
         "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n@\n#EXT-X-ENDLIST\n"},
        {"an HLS playlist of a live stream named as a WebM", "clip.webm",
         "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:7\n#EXTINF:10,\n@\n"},
        {"a list of files for FFmpeg's concat reader", "list.mkv", "ffconcat version 1.0\nfile '@'\n"},
        {"a DASH manifest named as a video", "manifest.mp4", test::ReadAll(manifest)},
    };
    for (const Naming& list : lists) {
        SCOPED_TRACE(list.Case);
        const QString name = list.Name.startsWith("manifest") ? Folder.filePath("dash/" + list.Name) : Folder.filePath(list.Name);
        test::WriteTestFile(name, QByteArray(list.Content).replace("@", QFile::encodeName(own)));
        const std::optional<SourceStreams> expected = FfmpegsProber(name);
        ASSERT_TRUE(expected) << "FFmpeg's prober could not say";
        EXPECT_TRUE(expected->NamesOtherFiles);
        const std::optional<std::optional<SourceStreams>> answer = OwnProber(name);
        ASSERT_TRUE(answer && *answer) << "clipora-probe could not say";
        EXPECT_EQ(**answer, *expected);
    }

    // The user's own playlist, named as one, is read through to the file it names.
    const QString playlist = Folder.filePath("trip.m3u8");
    test::WriteTestFile(playlist, "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1,\n" + QFile::encodeName(own) + "\n#EXT-X-ENDLIST\n");
    const QString formats = InputFormats(InputOrigin::UserFile, playlist);
    const std::optional<SourceStreams> expected = FfmpegsProber(playlist, formats);
    ASSERT_TRUE(expected);
    EXPECT_FALSE(expected->NamesOtherFiles);
    EXPECT_TRUE(expected->Video && expected->Audio);
    const std::optional<std::optional<SourceStreams>> answer = OwnProber(playlist, formats);
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((**answer).AudioTracks, expected->AudioTracks);
    EXPECT_TRUE((**answer).Video);
    EXPECT_FALSE((**answer).NamesOtherFiles);
}

TEST_F(ProbeAgreementTest, WhatNeitherCanReadHasNoAnswerAndTheNextFileHasItsOwn)
{
    const QString text = test::WriteTestFile(Folder.filePath("notes.mp4"), "not a video at all");
    EXPECT_FALSE(FfmpegsProber(text));
    const std::optional<std::optional<SourceStreams>> unreadable = OwnProber(text);
    ASSERT_TRUE(unreadable);
    EXPECT_FALSE(*unreadable);
    const std::optional<std::optional<SourceStreams>> missing = OwnProber(Folder.filePath("missing.mp3"));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);

    // A transport stream cut after its first two packets opens, and its streams cannot be read:
    // what little clipora-probe found of it is no answer either.
    ASSERT_TRUE(Make(MadeAs("clip.ts")));
    const QByteArray whole = test::ReadAll(Folder.filePath("clip.ts"));
    ASSERT_GT(whole.size(), 2 * 188);
    const QString cut = test::WriteTestFile(Folder.filePath("cut.ts"), whole.left(2 * 188));
    EXPECT_FALSE(FfmpegsProber(cut));
    const std::optional<std::optional<SourceStreams>> partial = OwnProber(cut);
    ASSERT_TRUE(partial);
    EXPECT_FALSE(*partial) << "clipora-probe answered facts of streams it could not read";

    ASSERT_TRUE(Make(MadeAs("song.mp3")));
    const std::optional<std::optional<SourceStreams>> song = OwnProber(Folder.filePath("song.mp3"));
    ASSERT_TRUE(song && *song);
    EXPECT_TRUE((*song)->Audio);
}

}  // namespace
}  // namespace clipora
