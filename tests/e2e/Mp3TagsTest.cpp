// The MP3 form with the real FFmpeg, its tracks chosen from the real prober's answer as a job
// chooses them, read back with ffprobe and the file's own bytes: ID3v2.3 and ID3v1 tags on every
// MP3, the title, artist, album and track given or else the source's own, and the cover (the
// source's own picture or a picture file, whatever its name or format) as a baseline JPEG of at
// most 300 x 300, never enlarged; no picture from a film.
#include "media/ConverterTools.h"
#include "media/MediaOptions.h"
#include "media/SourceProbe.h"
#include "media/TrackChoice.h"
#include "support/MediaChecks.h"
#include "support/ToolRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace clipora {
namespace {

const QString AppFolder = QStringLiteral(CLIPORA_BIN_DIR);

// Two seconds of a tone.
const QStringList Tone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2"};

QStringList Picture(const QString& size)
{
    return {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=1:duration=1", "-frames:v", "1"};
}

class Mp3TagsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Files.emplace();
        const auto make = [](const QStringList& arguments, const QString& name) {
            test::RunTool(AppFolder + "ffmpeg", QStringList{"-v", "error", "-y"} + arguments + QStringList{In(name)});
        };
        // A song tagged as a music program tags it (ID3, in the file's own tags).
        make(Tone + QStringList{"-c:a", "libmp3lame", "-metadata", "artist=Source Artist", "-metadata",
                                "album=Source Album", "-metadata", "track=5"},
             "tagged.mp3");
        // A song with a 640 x 480 cover of its own.
        make(Tone + Picture("640x480") +
                 QStringList{"-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "png", "-disposition:v",
                             "attached_pic", "-metadata", "artist=Cover Artist"},
             "covered.mp3");
        // Ogg keeps its tags with the sound track, not the file.
        make(Tone + QStringList{"-c:a", "libvorbis", "-metadata:s:a:0", "artist=Ogg Artist"}, "song.ogg");
        // A film: a moving picture that is no cover.
        make(QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2"} + Tone +
                 QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                             "-metadata", "artist=Film Artist"},
             "film.mkv");
        // Thumbnails as pages give them, one named so that the image2 demuxer would read a pattern
        // (copied there, as FFmpeg's image2 muxer would take the name for one too).
        make(Picture("640x480"), "thumb.jpg");
        QFile::copy(In("thumb.jpg"), In("thumb %d *?.jpg"));
        make(Picture("1200x200"), "wide.png");
        make(Picture("200x150") + QStringList{"-c:v", "libwebp"}, "small.webp");
        // A WebP saved under a JPEG's name.
        make(Picture("640x480") + QStringList{"-c:v", "libwebp", "-f", "webp"}, "misnamed.jpg");
    }
    static void TearDownTestSuite() { Files.reset(); }

    static QString In(const QString& name) { return Files->filePath(name); }

    // What a job does: the prober's answer, the tracks chosen for an MP3, the form run.
    static QString Convert(const QString& source, const QString& title, const Mp3Tags& tags)
    {
        const QStringList probe = ProbeCommand(AppFolder, In(source), InputFormats(InputOrigin::UserFile, In(source)));
        const std::optional<QByteArray> answer = test::RunTool(probe.first(), probe.mid(1));
        const std::optional<SourceStreams> streams = answer ? ParseProbeOutput(*answer) : std::nullopt;
        EXPECT_TRUE(streams) << source.toStdString();
        const TrackSelection tracks =
            streams ? ChooseTracks(*streams, {}, MediaOptions{}, "en", QString(), true).Selection : TrackSelection{};
        const QString output = In(source + ".out.mp3");
        const QStringList form = FfmpegAudioForm(AppFolder, In(source), output, title, tracks, tags);
        EXPECT_TRUE(test::RunTool(form.first(), form.mid(1)));
        return output;
    }

    static std::optional<QTemporaryDir> Files;
};

std::optional<QTemporaryDir> Mp3TagsTest::Files;

Mp3Tags Tags(const QString& artist, const QString& album, int track, const QString& coverFile = QString())
{
    Mp3Tags tags;
    tags.Artist = artist;
    tags.Album = album;
    tags.Track = track;
    tags.CoverFile = coverFile;
    return tags;
}

TEST_F(Mp3TagsTest, ALocalFileKeepsItsOwnTagsWhereNoneAreGiven)
{
    const QString output = Convert("tagged.mp3", "My title", {});
    EXPECT_TRUE(test::MediaMeets(output, {test::Mp3Audio(), test::Id3v23AndId3v1(), test::TitleIs("My title"),
                                          test::TagIs("artist", "Source Artist"), test::TagIs("album", "Source Album"),
                                          test::TagIs("track", "5"), test::Mp3CoverIs(0, 0)}));
}

TEST_F(Mp3TagsTest, TheGivenArtistAlbumAndTrackTakeThePlaceOfTheSources)
{
    const QString artist = QStringLiteral("Исполнитель 東京 \"=x\"");
    const QString output = Convert("tagged.mp3", "Page title", Tags(artist, "Road Trip", 3));
    EXPECT_TRUE(test::MediaMeets(output, {test::Mp3Audio(), test::Id3v23AndId3v1(), test::TitleIs("Page title"),
                                          test::TagIs("artist", artist), test::TagIs("album", "Road Trip"),
                                          test::TagIs("track", "3")}));
}

TEST_F(Mp3TagsTest, TheTagsOfASoundTrackAreKeptAsTheFilesOwn)
{
    EXPECT_TRUE(test::MediaMeets(Convert("song.ogg", "Song", {}),
                                 {test::Mp3Audio(), test::Id3v23AndId3v1(), test::TagIs("artist", "Ogg Artist")}));
}

TEST_F(Mp3TagsTest, TheCoverIsAJpegOfAtMost300KeepingItsProportionsAndNeverEnlarged)
{
    struct CoverCase {
        const char* Case;
        QString Source;
        QString CoverFile;
        int Width;
        int Height;
    };
    const std::vector<CoverCase> cases = {
        {"the source's own", "covered.mp3", "", 300, 225},
        {"a thumbnail whose name holds pattern characters", "tagged.mp3", "thumb %d *?.jpg", 300, 225},
        {"a given picture in place of the source's own", "covered.mp3", "wide.png", 300, 50},
        {"a small picture as it is", "tagged.mp3", "small.webp", 200, 150},
        {"a picture whose name says another format", "tagged.mp3", "misnamed.jpg", 300, 225},
        {"a film gives no picture", "film.mkv", "", 0, 0},
    };
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString output =
            Convert(c.Source, "Covered", Tags("", "", 0, c.CoverFile.isEmpty() ? QString() : In(c.CoverFile)));
        EXPECT_TRUE(test::MediaMeets(output, {test::Mp3Audio(), test::Id3v23AndId3v1(), test::TitleIs("Covered"),
                                              test::Mp3CoverIs(c.Width, c.Height)}));
    }
    // The source's own artist stays beside a picture given as a second input.
    EXPECT_TRUE(test::MediaMeets(Convert("covered.mp3", "Covered", Tags("", "", 0, In("wide.png"))),
                                 {test::TagIs("artist", "Cover Artist")}));
    EXPECT_TRUE(test::MediaMeets(Convert("film.mkv", "Film", {}), {test::TagIs("artist", "Film Artist")}));
}

}  // namespace
}  // namespace clipora
