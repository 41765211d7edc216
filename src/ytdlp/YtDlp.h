// yt-dlp, the downloader that follows the video sites' changes, as the watch-page job uses it
// when a page holds none of the old markers: where it is found, what it is told, and what is read
// back from what it prints.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace clipora {

// The yt-dlp next to the program (`appFolder`), else Clipora's own copy in `ownToolFolder` (see
// OwnToolFolder; empty for none; passed over unless the folder is trusted, see LocateTool), else
// the first one on `searchPath` (a PATH-style list); empty when there is none.
QString FindYtDlp(const QString& appFolder, const QString& ownToolFolder, const QString& searchPath);
// The same without an own copy, as a program that keeps none looks.
QString FindYtDlp(const QString& appFolder, const QString& searchPath);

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
};

// The command for one page. Everything it writes goes into `folder` (ending in "/"); FFmpeg for
// any merge is the one in `ffmpegFolder`. The page address comes last, after "--". With a `deno`
// and a yt-dlp that `knowsJsRuntimes` (KnowsJsRuntimes of its help text), yt-dlp is told to use
// that deno; otherwise the command is the same as without them.
QStringList YtDlpCommand(const QString& ytDlp, const QString& ffmpegFolder, const QString& folder,
                         const QString& pageAddress, const QString& deno = QString(), bool knowsJsRuntimes = false,
                         const YtDlpExtras& extras = {});

// A line of yt-dlp's for the log: control characters removed, at most 300 characters.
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
    const QString& FilePath() const { return File; }
    // The language of the sound downloaded, as the site gave it; empty when it gave none.
    const QString& Language() const { return SoundLanguage; }
    // The last "ERROR:" line, else the last line of its error stream; empty when it said nothing.
    QString LastError() const;

private:
    void StdoutLine(const QByteArray& line);
    void StderrLine(const QByteArray& line);

    QByteArray PendingOut;
    QByteArray PendingErr;
    QString TitleText;
    QString File;
    QString SoundLanguage;
    QString LastErrorLine;
    QString LastOtherLine;
};

}  // namespace clipora
