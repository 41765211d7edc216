// Which of FFmpeg's readers (its demuxers, by FFmpeg's names) may open a file Clipora hands to
// FFmpeg or to its prober. FFmpeg tells a file's format by its content, not its name, and some of
// its readers open the files or addresses a file names: a playlist, a manifest, a list of files.
// A download that is one of them would have FFmpeg read whatever it names, the user's own files
// included, into the output. So a file is opened only by the readers of one file that its origin
// allows, through libavformat's format_whitelist; every list here is one for it.
#pragma once

#include "media/SourceProbe.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace clipora {

// Where a file a job reads comes from.
enum class InputOrigin {
    Download,   // from a page: yt-dlp's file, a page's stream, picture or subtitles
    UserFile,   // a local file the user chose
    OwnFile,    // made by Clipora itself: MEncoder's AVI
};

// The readers of a single file that hold the videos and sounds people have: what a download and a
// file of the user's may be.
const QStringList& SingleFileFormats();

// FFmpeg's readers that open other files or addresses than the one they are given: what a file
// names (playlists, manifests, lists of files, a series of pictures by a pattern, a stream
// description's network addresses, a subtitle index's pictures beside it), a filter graph's
// sources. None of them is ever on a list for a download.
const QStringList& ReadersOfOtherFiles();

// Whether `formatName`, one of FFmpeg's readers by its name as FFmpeg gives it (a list such as
// "mov,mp4,m4a,3gp,3g2,mj2" for one reader of several names), is one of ReadersOfOtherFiles.
bool ReadsOtherFiles(const QString& formatName);

// The list for a source of `origin` at `path`, as format_whitelist takes it (names joined by ","):
// the single-file readers; for a local file named as a playlist (".m3u8") or a manifest (".mpd"),
// its reader too, which then opens what the user's own list names; for Clipora's own AVI, AVI's.
QString InputFormats(InputOrigin origin, const QString& path);

// The list the prober is given for a source of `origin` at `path`: as InputFormats, but for a file of
// the user's own every reader FFmpeg has but those that read other files (the prober knows them
// all), written as "-" and the readers refused ("-hls,dash,..."), so that a video of a rarer kind
// still opens.
QString ProberFormats(InputOrigin origin, const QString& path);

// `formats` as format_whitelist itself takes it: a list of the prober's "-" form becomes the
// single-file readers and the playlist readers it does not refuse. For FFmpeg's own prober, which
// knows no such form.
QString Whitelist(const QString& formats);

// The list FFmpeg's converters are given for a source of `origin` at `path` once the prober has
// said what it is: the reader that opened it alone, so FFmpeg reads it as the prober did; the list
// of its origin when the prober did not say, or when its reader opens the files a list of the
// user's names, which need their own readers.
QString ConverterFormats(InputOrigin origin, const QString& path, const std::optional<SourceStreams>& probed);

// The readers of the subtitle files a video may have beside it (".srt", ".vtt", ".ass", ".ssa"):
// the text subtitle formats FFmpeg draws.
QString SubtitleFileFormats();

// FFmpeg's command-line options that let only `formats` open the input after them.
QStringList FormatWhitelist(const QString& formats);

// The line of a job whose source names other files.
inline const QString NamesOtherFilesLine = QStringLiteral("The source is not a video: it names other files.");

}  // namespace clipora
