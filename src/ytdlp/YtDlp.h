// yt-dlp, the downloader that follows the video sites' changes, as the watch-page job uses it
// when a page holds none of the old markers: where it is found, what it is told, and what is read
// back from what it prints.
#pragma once

#include "ytdlp/CookieSource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace clipora {

// The yt-dlp next to the program (`appFolder`), else Clipora's own copy in `ownToolFolder` (see
// OwnToolFolder; empty for none; passed over unless the folder is trusted, see LocateTool), else
// the first one on `searchPath` (a PATH-style list); empty when there is none.
QString FindYtDlp(const QString& appFolder, const QString& ownToolFolder, const QString& searchPath);

// The JavaScript runtime yt-dlp needs for the big site, in the same order.
QString FindDeno(const QString& appFolder, const QString& ownToolFolder, const QString& searchPath);

// What a page is asked for beyond its video. The languages as codes, empty when not asked: the
// sound in `Sound` when the page offers it, else the page's own; subtitles in `Subtitles` when it
// has them. With `Thumbnail`, the page's picture. What is fetched lies beside the download with its
// base name.
struct YtDlpExtras {
    QString Sound;
    QString Subtitles;
    bool Thumbnail = false;
    // An address that is a playlist is listed, not downloaded; at most this many entries and one
    // more, which tells that there are more (0: all of them).
    int ListLimit = 0;
    // The cookies presented to the site: a browser's are read from its profile. yt-dlp writes its
    // cookie jar back into a cookies file when it ends, so `Cookies.File` must be a copy the caller
    // made for this one run (in the job's folder, readable by the user alone) and removes with it:
    // never the user's own file, which must not change.
    CookieSource Cookies;
    // The readers (FFmpeg's names, joined by ",") yt-dlp's FFmpeg may open what it downloaded with,
    // when it merges a page's picture and sound or mends a download: a stream that is a playlist of
    // the user's own files would otherwise be merged into the download. Empty: none named.
    QString DownloadFormats;
};

// The steps of yt-dlp that run FFmpeg on what it downloaded, as yt-dlp names them.
QStringList YtDlpFfmpegSteps();

// One entry of a playlist as yt-dlp lists it, without opening its page.
struct ListedEntry {
    QString Address;   // as listed: what the entry's own job is given
    QString Id;        // the site's video id; empty when the listing gives none
    QString Title;     // empty when the listing gives none
};

// A playlist or channel as yt-dlp listed it.
struct PlaylistListing {
    QString Title;
    // The whole playlist's length when the site tells it; the listing may stop before its end.
    std::optional<std::int64_t> Count;
    std::vector<ListedEntry> Entries;
};

// The title an entry's output is named after: its own page's, unless that is only what yt-dlp
// makes up for a page without one (the file name of a bare video address, or the id); then the
// title the listing gave, where it gave one.
QString EntryTitle(const QString& pageTitle, const ListedEntry& entry);

// The command for one page. Everything it writes goes into `folder` (ending in "/"); FFmpeg for
// any merge is the one in `ffmpegFolder`. A page that is a playlist is listed (see
// YtDlpOutput::Listing), and nothing of it downloaded. The page address comes last, after "--". With a `deno`
// and a yt-dlp that `knowsJsRuntimes` (KnowsJsRuntimes of its help text), yt-dlp is told to use
// that deno; otherwise the command is the same as without them.
QStringList YtDlpCommand(const QString& ytDlp, const QString& ffmpegFolder, const QString& folder,
                         const QString& pageAddress, const QString& deno = QString(), bool knowsJsRuntimes = false,
                         const YtDlpExtras& extras = {});

// A line for the log from yt-dlp or a site (its lines, a page's, a playlist's or an entry's title):
// one line of at most LogLineLimit characters, without control characters, line or paragraph
// separators, or the marks that turn the text's direction. A cookie's value never reaches it:
// yt-dlp quotes a cookies file's lines it cannot read, and that quote is left out, as is anything
// after a "Cookie:" header's name and a line of a cookies file.
inline constexpr qsizetype LogLineLimit = 300;
QString LogLineOf(const QString& line);

// Reads yt-dlp's two streams as they arrive: the progress, the title and the final file from the
// fields the command asks it to print, and its last error line.
class YtDlpOutput {
public:
    // Bytes received so far and the total, when yt-dlp knows it.
    std::function<void(std::int64_t received, std::optional<std::int64_t> total)> Progress;

    void FeedStdout(const QByteArray& bytes);
    void FeedStderr(const QByteArray& bytes);
    // Both streams have ended: a last line without a line break counts too.
    void Finish();

    const QString& Title() const { return TitleText; }
    // Who made the page's video, for an MP3's artist: the page's artist, else its uploader, else its
    // channel; empty when the page names none.
    const QString& Artist() const { return ArtistText; }
    const QString& FilePath() const { return File; }
    // The language of the sound downloaded, as the site gave it; empty when it gave none.
    const QString& Language() const { return SoundLanguage; }
    // The last "ERROR:" line, else the last line of its error stream; empty when it said nothing.
    QString LastError() const;
    // The playlist the address turned out to be; nothing when yt-dlp listed none.
    const std::optional<PlaylistListing>& Listing() const { return Playlist; }

private:
    void StdoutLine(const QByteArray& line);
    void StderrLine(const QByteArray& line);
    void EntryLine(const QByteArray& json);
    void PlaylistLine(const QByteArray& json);
    void ArtistLine(const QByteArray& json);

    QByteArray PendingOut;
    QByteArray PendingErr;
    QString TitleText;
    QString ArtistText;
    QString File;
    QString SoundLanguage;
    QString LastErrorLine;
    QString LastOtherLine;
    std::optional<PlaylistListing> Playlist;
};

}  // namespace clipora
