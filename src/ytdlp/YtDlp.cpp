#include "ytdlp/YtDlp.h"

#include "ytdlp/ToolLocation.h"

#include "base/Languages.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>

namespace clipora {

namespace {

// Markers of the fields the command asks for; each is followed by one blank and the value.
const QByteArray ProgressMark = "[clipora-progress] ";
const QByteArray TitleMark = "[clipora-title] ";
const QByteArray FileMark = "[clipora-file] ";
const QByteArray LanguageMark = "[clipora-language] ";
const QByteArray EntryMark = "[clipora-entry] ";
const QByteArray PlaylistMark = "[clipora-playlist] ";

// A line longer than this is cut: a tool gone wrong may print without end, memory stays bounded.
constexpr qsizetype LineLimit = 64 * 1024;

// Splits `bytes` into lines at LF or CR, handing each complete one to `line`; what follows the last
// break waits in `pending` for the next piece.
template <typename Handler>
void SplitLines(QByteArray& pending, const QByteArray& bytes, Handler line)
{
    for (const char c : bytes) {
        if (c == '\n' || c == '\r') {
            if (!pending.isEmpty())
                line(pending);
            pending.clear();
        } else if (pending.size() < LineLimit) {
            pending.append(c);
        }
    }
}

// A value printed with yt-dlp's JSON conversion: a JSON string, so that no title or path can
// hold a line break or pass for another field.
std::optional<QString> JsonString(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]");
    if (!document.isArray() || document.array().size() != 1 || !document.array().at(0).isString())
        return std::nullopt;
    return document.array().at(0).toString();
}

std::optional<std::int64_t> Count(const QByteArray& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= 0 ? std::optional<std::int64_t>(value) : std::nullopt;
}

// The language filters of a format selector: a site may name the language by either code, and
// with a region ("en-US").
QStringList LanguageFilters(const QString& language)
{
    QStringList filters;
    for (const QString& form : LanguageForms(language)) {
        // Only letters reach the selector: a language code is no place for its syntax.
        if (!std::all_of(form.begin(), form.end(), [](QChar c) { return c >= 'a' && c <= 'z'; }))
            continue;
        filters << "[language=" + form + "]" << "[language^=" + form + "-]";
    }
    return filters;
}

QString SoundFormats(const QString& language)
{
    QStringList selectors;
    const QStringList filters = LanguageFilters(language);
    for (const QString& filter : filters)
        selectors << "b[height<=?480]" + filter;
    for (const QString& filter : filters)
        selectors << "bv*+ba" + filter;
    selectors << "b[height<=?480]" << "bv*+ba" << "b";
    return selectors.join('/');
}

QString SubtitleLanguages(const QString& language)
{
    QStringList languages;
    for (const QString& form : LanguageForms(language))
        languages << form << form + "-.*";
    return languages.join(',');
}

}  // namespace

QString FindYtDlp(const QString& appFolder, const QString& ownToolFolder, const QString& searchPath)
{
    return LocateTool(QStringLiteral("yt-dlp"), appFolder, ownToolFolder, searchPath).Path;
}

QString FindYtDlp(const QString& appFolder, const QString& searchPath)
{
    return FindYtDlp(appFolder, QString(), searchPath);
}

QString FindDeno(const QString& appFolder, const QString& ownToolFolder, const QString& searchPath)
{
    return LocateTool(QStringLiteral("deno"), appFolder, ownToolFolder, searchPath).Path;
}

QStringList YtDlpCommand(const QString& ytDlp, const QString& ffmpegFolder, const QString& folder,
                         const QString& pageAddress, const QString& deno, bool knowsJsRuntimes,
                         const YtDlpExtras& extras)
{
    // yt-dlp reads "%" in the output template as the start of a field; a folder's own "%" stays.
    const QString outputTemplate = QString(folder).replace('%', QStringLiteral("%%")) + "download.%(ext)s";
    QStringList command = {ytDlp,
            // A user's configuration must not move files or change formats behind the job's back.
            "--ignore-config",
            // A watch address that names a list as well gives its one video.
            "--no-playlist",
            // Progress as lines, even though --print makes yt-dlp quiet otherwise.
            "--newline", "--progress",
            "--progress-template",
            "download:" + QString::fromLatin1(ProgressMark) + "%(progress.downloaded_bytes)s %(progress.total_bytes)s",
            // The title and the final file, read from yt-dlp's own fields, not from its messages.
            "--print", "before_dl:" + QString::fromLatin1(TitleMark) + "%(title)j",
            "--print", "after_move:" + QString::fromLatin1(FileMark) + "%(filepath)j",
            "--print", "after_move:" + QString::fromLatin1(LanguageMark) + "%(language)j",
            // A playlist or a channel is only listed: its entries as they stand in the list, each
            // later a job of its own, and the list's title and length once it is read. A single
            // video prints the entry line too, without the type of a listed entry.
            "--flat-playlist",
            "--print", QString::fromLatin1(EntryMark) + "%(.{_type,url,id,title})j",
            "--print", "playlist:" + QString::fromLatin1(PlaylistMark) + "%(.{title,playlist_count})j",
            // One file of at most the handheld's 480 lines when there is one, else the best there is;
            // in the sound language asked for when the page offers it. yt-dlp ranks a page's
            // original sound above its dubs, so without that it is the original.
            "-f", SoundFormats(extras.Sound),
            // Merging two streams uses the program's own FFmpeg.
            "--ffmpeg-location", ffmpegFolder,
            "-o", outputTemplate};
    if (extras.ListLimit > 0)
        command << "--playlist-items" << QStringLiteral("1:%1").arg(extras.ListLimit + 1);
    if (extras.Thumbnail)
        command << "--write-thumbnail";
    if (!extras.Subtitles.isEmpty()) {
        // "en" also takes a site's "en-US" or "en-GB"; a subtitle that cannot be had is a warning,
        // and the video comes all the same.
        command << "--write-subs" << "--sub-langs" << SubtitleLanguages(extras.Subtitles) << "--sub-format"
                << "ass/srt/vtt/best";
    }
    // The site's player checks need a JavaScript runtime; an older yt-dlp refuses the option.
    if (knowsJsRuntimes && !deno.isEmpty())
        command << "--js-runtimes" << "deno:" + deno;
    // No page address can act as an option.
    command << "--" << pageAddress;
    return command;
}

QString EntryTitle(const QString& pageTitle, const ListedEntry& entry)
{
    if (entry.Title.isEmpty())
        return pageTitle;
    const QString fileName = QFileInfo(QUrl(entry.Address).path()).completeBaseName();
    if (pageTitle.isEmpty() || pageTitle == entry.Id || pageTitle == fileName)
        return entry.Title;
    return pageTitle;
}

QString LogLineOf(const QString& line)
{
    QString clean;
    for (const QChar c : line) {
        if (c.category() != QChar::Other_Control)
            clean += c;
    }
    return clean.left(300);
}

void YtDlpOutput::FeedStdout(const QByteArray& bytes)
{
    SplitLines(PendingOut, bytes, [this](const QByteArray& line) { StdoutLine(line); });
}

void YtDlpOutput::FeedStderr(const QByteArray& bytes)
{
    SplitLines(PendingErr, bytes, [this](const QByteArray& line) { StderrLine(line); });
}

void YtDlpOutput::Finish()
{
    FeedStdout("\n");
    FeedStderr("\n");
}

void YtDlpOutput::StdoutLine(const QByteArray& line)
{
    if (line.startsWith(ProgressMark)) {
        const QList<QByteArray> fields = line.mid(ProgressMark.size()).split(' ');
        const std::optional<std::int64_t> received = Count(fields.value(0));
        if (received && Progress)
            Progress(*received, Count(fields.value(1)));
    } else if (line.startsWith(TitleMark)) {
        if (const std::optional<QString> title = JsonString(line.mid(TitleMark.size())))
            TitleText = *title;
    } else if (line.startsWith(FileMark)) {
        if (const std::optional<QString> file = JsonString(line.mid(FileMark.size())))
            File = *file;
    } else if (line.startsWith(EntryMark)) {
        EntryLine(line.mid(EntryMark.size()));
    } else if (line.startsWith(PlaylistMark)) {
        PlaylistLine(line.mid(PlaylistMark.size()));
    } else if (line.startsWith(LanguageMark)) {
        // A page without one prints "null", which is no string.
        if (const std::optional<QString> language = JsonString(line.mid(LanguageMark.size())))
            SoundLanguage = *language;
    }
}

void YtDlpOutput::EntryLine(const QByteArray& json)
{
    const QJsonObject entry = QJsonDocument::fromJson(json).object();
    const QString type = entry.value(QStringLiteral("_type")).toString();
    const QString address = entry.value(QStringLiteral("url")).toString();
    // A video being downloaded prints this line too, as a video, not as an entry of a list.
    if ((type != QStringLiteral("url") && type != QStringLiteral("url_transparent")) || address.isEmpty())
        return;
    if (!Playlist)
        Playlist.emplace();
    const QJsonValue id = entry.value(QStringLiteral("id"));
    Playlist->Entries.push_back({address, id.isDouble() ? QString::number(id.toInteger()) : id.toString(),
                                 entry.value(QStringLiteral("title")).toString()});
}

void YtDlpOutput::PlaylistLine(const QByteArray& json)
{
    const QJsonObject playlist = QJsonDocument::fromJson(json).object();
    if (!Playlist)
        Playlist.emplace();
    Playlist->Title = playlist.value(QStringLiteral("title")).toString();
    const QJsonValue count = playlist.value(QStringLiteral("playlist_count"));
    if (count.isDouble() && count.toInteger(-1) >= 0)
        Playlist->Count = count.toInteger();
}

void YtDlpOutput::StderrLine(const QByteArray& line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty())
        return;
    if (text.startsWith(QStringLiteral("ERROR:")))
        LastErrorLine = text;
    LastOtherLine = text;
}

QString YtDlpOutput::LastError() const
{
    return LastErrorLine.isEmpty() ? LastOtherLine : LastErrorLine;
}

}  // namespace clipora
