// Which of FFmpeg's readers may open what: the lists, checked against the libavformat this program
// is built with, and the forms, each of whose inputs names the readers that may open it.
#include "media/ConverterTools.h"
#include "media/InputFormats.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace clipora {
namespace {

bool OnList(const QString& name, const QString& list)
{
    return list.split(u',').contains(name);
}

TEST(InputFormatsTest, EveryReaderNamedIsOneOfTheFfmpegBuiltWithAndNoneOfOneFileOpensItsFilesItself)
{
    for (const QString& name : SingleFileFormats()) {
        SCOPED_TRACE(name.toStdString());
        const AVInputFormat* reader = av_find_input_format(name.toUtf8().constData());
        ASSERT_NE(reader, nullptr) << "no such reader";
        // A reader that opens its files itself does so by their names, which a file may name.
        EXPECT_EQ(reader->flags & AVFMT_NOFILE, 0);
        EXPECT_FALSE(ReadsOtherFiles(QString::fromUtf8(reader->name)));
    }
    for (const QString& name : ReadersOfOtherFiles()) {
        // The filter graph's reader is one of libavdevice's, which this test is not linked with.
        if (name == "lavfi")
            continue;
        SCOPED_TRACE(name.toStdString());
        EXPECT_NE(av_find_input_format(name.toUtf8().constData()), nullptr) << "no such reader";
    }
    // Whatever of libavformat opens its files itself is on no list of a download.
    void* at = nullptr;
    const QString download = InputFormats(InputOrigin::Download, QString());
    while (const AVInputFormat* reader = av_demuxer_iterate(&at)) {
        if (!(reader->flags & AVFMT_NOFILE))
            continue;
        SCOPED_TRACE(reader->name);
        for (const QString& name : QString::fromUtf8(reader->name).split(u','))
            EXPECT_FALSE(OnList(name, download));
    }
}

struct Origin {
    const char* Case;
    InputOrigin From;
    QString Path;
    QString Added;   // the one reader beyond the single-file ones; "-": AVI's alone
};

TEST(InputFormatsTest, ADownloadIsReadAsOneFileAndAUsersFileAsAPlaylistOnlyWhenItsNameSaysSo)
{
    const std::vector<Origin> origins = {
        {"a download", InputOrigin::Download, "/tmp/clipora-1/download.mp4", ""},
        {"a download named as a playlist", InputOrigin::Download, "/tmp/clipora-1/download.m3u8", ""},
        {"a download named as a manifest", InputOrigin::Download, "/tmp/clipora-1/download.mpd", ""},
        {"the user's video", InputOrigin::UserFile, "/home/u/Holiday Film 1.mp4", ""},
        {"the user's file named like a playlist, but not one", InputOrigin::UserFile, "/home/u/trip.m3u8.mp4", ""},
        {"the user's playlist", InputOrigin::UserFile, "/home/u/trip.m3u8", "hls"},
        {"the user's playlist, in capitals", InputOrigin::UserFile, "/home/u/TRIP.M3U8", "hls"},
        {"the user's manifest", InputOrigin::UserFile, "/home/u/film.mpd", "dash"},
        {"MEncoder's AVI", InputOrigin::OwnFile, "/tmp/clipora-1/clip.avi", "-"},
    };
    const QString single = SingleFileFormats().join(u',');
    for (const Origin& origin : origins) {
        SCOPED_TRACE(origin.Case);
        const QString list = InputFormats(origin.From, origin.Path);
        if (origin.Added == "-")
            EXPECT_EQ(list, "avi");
        else if (origin.Added.isEmpty())
            EXPECT_EQ(list, single);
        else
            EXPECT_EQ(list, single + "," + origin.Added);
        for (const QString& name : ReadersOfOtherFiles())
            EXPECT_EQ(OnList(name, list), name == origin.Added) << name.toStdString();
    }
    for (const char* everyday : {"mov", "matroska", "flv", "mp3", "gif", "wav", "mpegts", "avi", "ogg", "flac", "aac"})
        EXPECT_TRUE(OnList(everyday, single)) << everyday;
    for (const QString& subtitles : SubtitleFileFormats().split(u','))
        EXPECT_FALSE(ReadsOtherFiles(subtitles));
}

// The prober may open a user's file by any reader but those that read other files, and tells which
// one it was; FFmpeg then reads the file by that reader alone. A download, Clipora's own AVI, a
// prober that did not say, and a user's playlist read by its reader keep the lists of their origin.
TEST(InputFormatsTest, AUsersFileIsProbedByEveryReaderButThoseOfOtherFilesAndConvertedByTheOneThatOpenedIt)
{
    const QString refused = "-" + ReadersOfOtherFiles().join(u',');
    EXPECT_EQ(ProberFormats(InputOrigin::UserFile, "/in/movie.mkv"), refused);
    const QStringList refusedForAPlaylist = ProberFormats(InputOrigin::UserFile, "/in/trip.M3U8").mid(1).split(u',');
    EXPECT_FALSE(refusedForAPlaylist.contains("hls"));
    EXPECT_TRUE(refusedForAPlaylist.contains("dash"));
    EXPECT_EQ(ProberFormats(InputOrigin::Download, "/tmp/j/download.m3u8"), InputFormats(InputOrigin::Download, ""));
    EXPECT_EQ(ProberFormats(InputOrigin::OwnFile, "/tmp/j/clip.avi"), "avi");

    // FFmpeg's own prober knows no "-" form: it gets the single-file readers and the playlist reader
    // the list does not refuse.
    EXPECT_EQ(Whitelist(refused), InputFormats(InputOrigin::Download, ""));
    EXPECT_EQ(Whitelist(ProberFormats(InputOrigin::UserFile, "/in/trip.m3u8")), InputFormats(InputOrigin::UserFile, "/in/trip.m3u8"));
    EXPECT_EQ(Whitelist("mov,avi"), "mov,avi");

    SourceStreams probed;
    probed.Reader = "yuv4mpegpipe";
    EXPECT_EQ(ConverterFormats(InputOrigin::UserFile, "/in/movie.y4m", probed), "yuv4mpegpipe");
    EXPECT_EQ(ConverterFormats(InputOrigin::UserFile, "/in/movie.y4m", std::nullopt),
              InputFormats(InputOrigin::UserFile, "/in/movie.y4m"));
    probed.Reader.clear();
    EXPECT_EQ(ConverterFormats(InputOrigin::Download, "/tmp/j/download.mp4", probed),
              InputFormats(InputOrigin::Download, "/tmp/j/download.mp4"));
    probed.Reader = "hls";
    EXPECT_EQ(ConverterFormats(InputOrigin::UserFile, "/in/trip.m3u8", probed),
              InputFormats(InputOrigin::UserFile, "/in/trip.m3u8"));
}

TEST(InputFormatsTest, AReaderOfSeveralNamesReadsOtherFilesWhenAnyOfThemDoes)
{
    EXPECT_TRUE(ReadsOtherFiles("hls"));
    EXPECT_TRUE(ReadsOtherFiles("concat"));
    EXPECT_TRUE(ReadsOtherFiles("image2"));
    EXPECT_TRUE(ReadsOtherFiles("sdp,hls"));
    EXPECT_FALSE(ReadsOtherFiles("mov,mp4,m4a,3gp,3g2,mj2"));
    EXPECT_FALSE(ReadsOtherFiles("matroska,webm"));
    EXPECT_FALSE(ReadsOtherFiles("image2pipe"));
    EXPECT_FALSE(ReadsOtherFiles(""));
}

// One input of a form: the readers named for it, the reader forced on it, its path.
struct FormInput {
    std::optional<QString> Formats;
    QString Forced;
    QString Path;
};

std::vector<FormInput> InputsOf(const QStringList& argv)
{
    std::vector<FormInput> inputs;
    FormInput next;
    for (qsizetype at = 1; at + 1 < argv.size(); ++at) {
        if (argv.at(at) == "-format_whitelist") {
            next.Formats = argv.at(++at);
        } else if (argv.at(at) == "-f") {
            next.Forced = argv.at(++at);
        } else if (argv.at(at) == "-i") {
            next.Path = argv.at(++at);
            inputs.push_back(next);
            next = FormInput();
        }
    }
    return inputs;
}

struct FormCase {
    const char* Case;
    QStringList Argv;
    QString SourceFormats;       // the list the source's input must have
    std::optional<QString> Cover;   // a picture file's input, when the form has one
    std::optional<QString> Subtitles;   // a subtitle file's input, when the form has one
};

TrackSelection DrawingSidecar(const QString& file)
{
    TrackSelection tracks;
    tracks.Subtitle = SubtitleTrack{0, file, "webvtt", "en", true, false};
    return tracks;
}

TEST(InputFormatsTest, EveryInputOfEveryFormNamesTheReadersThatMayOpenItAndALavfiSourceNone)
{
    const QString app = "/app/";
    const QString in = "/tmp/clipora-1/download.webm";
    const QString out = "/o/out.mp4";
    const FfmpegInput playlist{"/home/u/trip.m3u8", InputFormats(InputOrigin::UserFile, "/home/u/trip.m3u8")};
    const QString downloaded = InputFormats(InputOrigin::Download, in);
    Mp3Tags withCover;
    withCover.CoverFile = "/tmp/clipora-1/download.jpg";
    TrackSelection embedded;
    embedded.Subtitle = SubtitleTrack{1, QString(), "subrip", "en", true, false};
    const std::vector<FormCase> cases = {
        {"PSP", FfmpegPspForm(app, in, out, "t"), downloaded, {}, {}},
        {"PSP of the user's playlist", FfmpegPspForm(app, playlist, out, "t"), playlist.Formats, {}, {}},
        {"PSP of MEncoder's AVI", FfmpegPspForm(app, {in, "avi"}, out, "t"), "avi", {}, {}},
        {"PSP with a silent track", FfmpegPspSilentForm(app, in, out, "t"), downloaded, {}, {}},
        {"PSP of a cover", FfmpegPspStillForm(app, in, out, "t", true, 3.0), downloaded, {}, {}},
        {"PSP on black", FfmpegPspStillForm(app, in, out, "t", false, {}), downloaded, {}, {}},
        {"PSP with the source's own subtitles", FfmpegPspForm(app, in, out, "t", embedded), downloaded, {}, {}},
        {"PSP with subtitles beside it", FfmpegPspForm(app, in, out, "t", DrawingSidecar("/tmp/clipora-1/download.en.vtt")),
         downloaded, {}, QString("/tmp/clipora-1/download.en.vtt")},
        {"PSP with a silent track and subtitles beside it",
         FfmpegPspSilentForm(app, in, out, "t", DrawingSidecar("/v/film.srt")), downloaded, {}, QString("/v/film.srt")},
        {"MP3", FfmpegAudioForm(app, in, "/o/out.mp3", "t"), downloaded, {}, {}},
        {"MP3 with the page's picture", FfmpegAudioForm(app, in, "/o/out.mp3", "t", {}, withCover), downloaded,
         withCover.CoverFile, {}},
        {"picture of the video", FfmpegPictureForm(app, out, "/o/out.JPG", 1.0, 3, PictureSource::Video), "mov", {}, {}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::vector<FormInput> inputs = InputsOf(c.Argv);
        ASSERT_FALSE(inputs.empty());
        EXPECT_EQ(inputs.front().Formats, c.SourceFormats) << c.Argv.join(' ').toStdString();
        EXPECT_TRUE(inputs.front().Forced.isEmpty());
        for (const FormInput& input : inputs) {
            SCOPED_TRACE(input.Path.toStdString());
            // A filter graph's source names no file; a list before it would refuse its reader.
            if (input.Forced == "lavfi") {
                EXPECT_FALSE(input.Formats) << "the silent track's source is refused";
                continue;
            }
            ASSERT_TRUE(input.Formats) << "an input any reader may open";
            if (!input.Forced.isEmpty()) {
                EXPECT_TRUE(OnList(input.Forced, *input.Formats)) << "FFmpeg refuses a forced reader not on the list";
            }
            if (input.Formats != playlist.Formats) {
                for (const QString& name : input.Formats->split(u','))
                    EXPECT_FALSE(ReadsOtherFiles(name)) << name.toStdString();
            }
        }
        const auto named = [&](const QString& path) {
            return std::find_if(inputs.begin(), inputs.end(), [&](const FormInput& input) { return input.Path == path; });
        };
        if (c.Cover) {
            const auto cover = named(*c.Cover);
            ASSERT_NE(cover, inputs.end());
            EXPECT_EQ(cover->Forced, "image2pipe");
            EXPECT_EQ(cover->Formats, "image2pipe");
        }
        if (c.Subtitles) {
            // Opened by FFmpeg after every other input, so that no stream number of the others
            // changes, and mapped nowhere: the subtitles filter draws it.
            ASSERT_EQ(inputs.back().Path, *c.Subtitles);
            EXPECT_EQ(inputs.back().Formats, SubtitleFileFormats());
            const QString number = QString::number(inputs.size() - 1);
            for (qsizetype at = 0; at + 1 < c.Argv.size(); ++at) {
                if (c.Argv.at(at) == "-map") {
                    EXPECT_FALSE(c.Argv.at(at + 1).startsWith(number + ":")) << c.Argv.at(at + 1).toStdString();
                }
            }
            EXPECT_FALSE(c.Argv.join(' ').contains("[" + number + ":"));
        } else {
            EXPECT_TRUE(std::none_of(inputs.begin(), inputs.end(),
                                     [](const FormInput& input) { return input.Formats == SubtitleFileFormats(); }));
        }
    }

    const QStringList image = FfmpegPictureForm(app, "/tmp/clipora-1/download.jpg", "/o/out.JPG", 0, 3, PictureSource::Image);
    const std::vector<FormInput> inputs = InputsOf(image);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs.front().Forced, "image2");
    EXPECT_EQ(inputs.front().Formats, "image2");
}

}  // namespace
}  // namespace clipora
