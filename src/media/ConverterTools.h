// The converter files the tool needs in its own folder and the command lines it gives them.
#pragma once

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
// so that no letter loses its accent and no surrogate pair is split.
QString MetadataTitle(const QString& title);

// Argument vectors, never one string parsed again: a name or title holding quotes or blanks stays
// one argument. `title` is what the PSP's video list (or the player of an MP3) shows; an empty
// title writes an empty one. `tracks`: the sound track, the subtitles drawn into the picture and
// the loudness; by default the first sound track as it is, and no subtitles.
QStringList MencoderAviForm(const QString& appFolder, const QString& input, const QString& output);
QStringList FfmpegPspForm(const QString& appFolder, const QString& input, const QString& output,
                          const QString& title, const TrackSelection& tracks = {});
QStringList FfmpegPspSilentForm(const QString& appFolder, const QString& input, const QString& output,
                                const QString& title, const TrackSelection& tracks = {});
QStringList FfmpegPspStillForm(const QString& appFolder, const QString& input, const QString& output,
                               const QString& title, bool coverArt, std::optional<double> seconds,
                               const TrackSelection& tracks = {});
// The PSP form that fits what the prober found in the source; the first one without its word.
QStringList FfmpegPspFormFor(const QString& appFolder, const QString& input, const QString& output,
                             const QString& title, const std::optional<SourceStreams>& streams,
                             const TrackSelection& tracks = {});
QStringList FfmpegAudioForm(const QString& appFolder, const QString& input, const QString& output,
                            const QString& title, const TrackSelection& tracks = {});

// What the PSP's picture of a video is made from: a frame of a video, or a picture file (the
// page's own: a JPEG, PNG or WebP file).
enum class PictureSource { Video, Image };

// The picture the PSP's video list shows beside a video: one frame of `input` at `atSeconds`, as a
// 160 x 120 JPEG of the given quality (FFmpeg's 2, the best, to 31), written to `output` itself.
// FFmpeg's image writer and reader take a "%d" in a name (and the reader a glob) for a numbered
// series of files: the output is written as the one file it names, and an Image input read as the
// one file it names; a Video input gets no such option, which FFmpeg's other readers refuse.
QStringList FfmpegPictureForm(const QString& appFolder, const QString& input, const QString& output, double atSeconds,
                              int quality, PictureSource source);

// `value` as one option value inside an FFmpeg filter graph: escaped for the filter's own options
// and again for the graph, so that no ":", ",", quote or bracket of a file name ends it.
QString FilterGraphValue(const QString& value);

}  // namespace clipora
