// The converter files the tool needs in its own folder and the command lines it gives them.
#pragma once

#include "media/InputFormats.h"
#include "media/SourceProbe.h"
#include "media/TrackChoice.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <cstdint>
#include <vector>

namespace clipora {

struct BuildCheck {
    QString FileName;
    std::array<std::uint8_t, 4> Expected;
};

struct ToolTable {
    QStringList RequiredFiles;        // tested in this order
    std::vector<BuildCheck> Checks;   // run in this order after every file was found
};

// The table of the converters this program was built with.
ToolTable InstalledToolTable();

// The bit rates the forms ask for, in bits per second: the size of an output follows from them.
inline constexpr std::int64_t PspVideoBitRate = 640000;
inline constexpr std::int64_t PspAudioBitRate = 128000;
// The audio form names no rate; FFmpeg's MP3 encoder then writes 128 kbit/s.
inline constexpr std::int64_t Mp3BitRate = 128000;

// The longest title handed to FFmpeg, in UTF-16 units: the PSP keeps its titles in boxes with
// 16-bit sizes, and a list line shows far fewer characters anyway.
inline constexpr qsizetype MaxTitleLength = 255;

// `title` as the forms hand it on: cut to MaxTitleLength between characters as the user sees them,
// so that no letter loses its accent and no surrogate pair is split. The MP3's artist and album are
// cut alike.
QString MetadataTitle(const QString& title);

// The largest side of an MP3's cover picture: the PSP's music player shows it small, and a larger
// picture only costs the handheld time to decode.
inline constexpr int MaxCoverSide = 300;

// What an MP3's tags hold beside its title, as the PSP's music player shows them. Every MP3 gets
// ID3v2.3 tags (the handheld reads no later version) and an ID3v1 tag; whatever is not given here
// is the source's own, when it has one (a local file's own artist, album and track).
struct Mp3Tags {
    QString Artist;      // a page's uploader; empty: the source's own
    QString Album;       // a playlist's title; empty: the source's own
    int Track = 0;       // the place in the playlist, from 1; 0: the source's own
    // A picture file for the cover (a page's thumbnail: JPEG, PNG or WebP, told by its content);
    // empty: the source's own cover picture (TrackSelection::Cover), when it has one. Either is
    // written as a baseline JPEG of at most MaxCoverSide x MaxCoverSide, never enlarged.
    QString CoverFile;

    bool operator==(const Mp3Tags&) const = default;
};

// The file FFmpeg reads and the readers that may open it (InputFormats.h), named before its "-i".
// A file named alone is read as a download is: by the single-file readers only.
struct FfmpegInput {
    FfmpegInput(const QString& path) : Path(path), Formats(InputFormats(InputOrigin::Download, path)) {}
    FfmpegInput(const char* path) : FfmpegInput(QString::fromUtf8(path)) {}
    FfmpegInput(const QString& path, const QString& formats) : Path(path), Formats(formats) {}

    QString Path;
    QString Formats;
};

// Argument vectors, never one string parsed again: a name or title holding quotes or blanks stays
// one argument. `title` is what the PSP's video list (or the player of an MP3) shows; an empty
// title writes an empty one. `tracks`: the sound track, the subtitles drawn into the picture and
// the loudness; by default the first sound track as it is, and no subtitles. A subtitle file drawn
// into the picture is opened by FFmpeg's subtitles filter, which takes no list of readers: it is
// named as an input of its own too, after the others, with the subtitle readers' list, so that
// FFmpeg refuses it before the filter reads it (the filter tells its format the same way).
QStringList MencoderAviForm(const QString& appFolder, const QString& input, const QString& output);
QStringList FfmpegPspForm(const QString& appFolder, const FfmpegInput& input, const QString& output,
                          const QString& title, const TrackSelection& tracks = {});
QStringList FfmpegPspSilentForm(const QString& appFolder, const FfmpegInput& input, const QString& output,
                                const QString& title, const TrackSelection& tracks = {});
QStringList FfmpegPspStillForm(const QString& appFolder, const FfmpegInput& input, const QString& output,
                               const QString& title, bool coverArt, std::optional<double> seconds,
                               const TrackSelection& tracks = {});
// The PSP form that fits what the prober found in the source; the first one without its word.
QStringList FfmpegPspFormFor(const QString& appFolder, const FfmpegInput& input, const QString& output,
                             const QString& title, const std::optional<SourceStreams>& streams,
                             const TrackSelection& tracks = {});
// The MP3 of the sound: `tags` as above; by default the source's own tags and cover. A cover file
// is read by the picture reader alone.
QStringList FfmpegAudioForm(const QString& appFolder, const FfmpegInput& input, const QString& output,
                            const QString& title, const TrackSelection& tracks = {}, const Mp3Tags& tags = {});

// What the PSP's picture of a video is made from: a frame of a video, or a picture file (the
// page's own: a JPEG, PNG or WebP file).
enum class PictureSource { Video, Image };

// The picture the PSP's video list shows beside a video: one frame of `input` at `atSeconds`, as a
// 160 x 120 JPEG of the given quality (FFmpeg's 2, the best, to 31), written to `output` itself.
// FFmpeg's image writer and reader take a "%d" in a name (and the reader a glob) for a numbered
// series of files: the output is written as the one file it names, and an Image input read as the
// one file it names; a Video input gets no such option, which FFmpeg's other readers refuse. Each is
// opened by its one reader: the image reader, or the PSP video's own (QuickTime's).
QStringList FfmpegPictureForm(const QString& appFolder, const QString& input, const QString& output, double atSeconds,
                              int quality, PictureSource source);

// `value` as one option value inside an FFmpeg filter graph: escaped for the filter's own options
// and again for the graph, so that no ":", ",", quote or bracket of a file name ends it.
QString FilterGraphValue(const QString& value);

}  // namespace clipora
