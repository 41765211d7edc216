#include "ytdlp/YtDlp.h"

#include "ytdlp/ToolLocation.h"

#include "base/Languages.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <array>

namespace clipora {

namespace {

// Markers of the fields the command asks for; each is followed by one blank and the value.
const QByteArray ProgressMark = "[clipora-progress] ";
const QByteArray TitleMark = "[clipora-title] ";
const QByteArray ArtistMark = "[clipora-artist] ";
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

// yt-dlp's words before it quotes a line of a cookies file it could not read, value and all
// ("WARNING: skipping cookie file entry due to invalid length 6: '.site\tTRUE\t/...'"), and
// Python's before it quotes the file's name and such a line.
const std::array<QLatin1String, 2> CookieQuotes = {QLatin1String("skipping cookie file entry due to"),
                                                   QLatin1String("invalid Netscape format cookies file")};

// A line of a cookies file: its domain, then TRUE or FALSE between tabs, as they are or as Python
// writes them in a quote ("\t").
const QRegularExpression CookieFileLine(QStringLiteral(R"((?:\t|\\t)(?:TRUE|FALSE)(?:\t|\\t))"));

// How much of `line` may be logged: all of it, or what comes before the first place a cookie's
// value could follow.
qsizetype CookieFreeLength(const QString& line)
{
    qsizetype end = line.size();
    // yt-dlp's reason stays, up to the ": " before its quote; Python's names nothing worth keeping.
    if (const qsizetype at = line.indexOf(CookieQuotes[0]); at >= 0) {
        const qsizetype quote = line.indexOf(QLatin1String(": "), at + CookieQuotes[0].size());
        if (quote >= 0)
            end = std::min(end, quote);
    }
    if (const qsizetype at = line.indexOf(CookieQuotes[1]); at >= 0)
        end = std::min(end, at + CookieQuotes[1].size());
    // A header as a debugging line shows it: the name stays, the cookies go.
    const qsizetype header = line.indexOf(QLatin1String("cookie:"), 0, Qt::CaseInsensitive);
    if (header >= 0)
        end = std::min(end, header + qsizetype(7));
    const QRegularExpressionMatch entry = CookieFileLine.match(line);
    if (entry.hasMatch()) {
        // Back to the start of the domain.
        qsizetype start = entry.capturedStart();
        const auto opensQuote = [&line](qsizetype at) { return line.at(at) == u'\'' || line.at(at) == u'"'; };
        while (start > 0 && line.at(start - 1) != u' ' && !opensQuote(start - 1))
            --start;
        if (start > 0 && opensQuote(start - 1))
            --start;
        end = std::min(end, start);
    }
    // Without the blanks a cut leaves behind.
    while (end < line.size() && end > 0 && line.at(end - 1).isSpace())
        --end;
    return end;
}

}  // namespace

QString FindYtDlp(const QString& appFolder, const QString& ownToolFolder, const QString& searchPath)
{
    return LocateTool(QStringLiteral("yt-dlp"), appFolder, ownToolFolder, searchPath).Path;
}

QString FindDeno(const QString& appFolder, const QString& ownToolFolder, const QString& searchPath)
{
    return LocateTool(QStringLiteral("deno"), appFolder, ownToolFolder, searchPath).Path;
}

QStringList YtDlpFfmpegSteps()
{
    return {"Merger", "FixupM3u8", "FixupM4a", "FixupStretched", "FixupTimestamp", "FixupDuration",
            "FixupDuplicateMoov"};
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
            // Who made it, as an object of the fields the page has: yt-dlp's alternatives
            // ("%(artist,uploader,channel)j") print "NA" for none, which a channel may be called,
            // and stop at an empty uploader.
            "--print", "before_dl:" + QString::fromLatin1(ArtistMark) + "%(.{artist,uploader,channel})j",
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
        command << "--playlist-items" << QStringLiteral("1:%1").arg(qint64(extras.ListLimit) + 1);
    if (extras.Thumbnail)
        command << "--write-thumbnail";
    if (!extras.Subtitles.isEmpty()) {
        // "en" also takes a site's "en-US" or "en-GB"; a subtitle that cannot be had is a warning,
        // and the video comes all the same.
        command << "--write-subs" << "--sub-langs" << SubtitleLanguages(extras.Subtitles) << "--sub-format"
                << "ass/srt/vtt/best";
    }
    // Before each input of each of those FFmpeg runs.
    if (!extras.DownloadFormats.isEmpty()) {
        for (const QString& step : YtDlpFfmpegSteps())
            command << "--postprocessor-args" << step + "+ffmpeg_i:-format_whitelist " + extras.DownloadFormats;
    }
    // The site's player checks need a JavaScript runtime; an older yt-dlp refuses the option.
    if (knowsJsRuntimes && !deno.isEmpty())
        command << "--js-runtimes" << "deno:" + deno;
    // Only the choices a CookieSource can hold reach the command: a browser by one of yt-dlp's own
    // names, a file by its absolute path, each a word of its own.
    switch (extras.Cookies.From) {
    case CookieSource::Kind::Browser:
        if (CookieBrowsers().contains(extras.Cookies.Browser))
            command << "--cookies-from-browser" << extras.Cookies.Browser;
        break;
    case CookieSource::Kind::File:
        if (extras.Cookies.File.startsWith(u'/'))
            command << "--cookies" << extras.Cookies.File;
        break;
    case CookieSource::Kind::None: break;
    }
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

namespace {

// What may not stand in a line of the log: control characters, the separators that start a new line
// or paragraph, and the marks that turn the direction of the text after them (a title could make
// the rest of its line read backwards).
bool KeptInLogLine(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    const char16_t code = c.unicode();
    return code != 0x061C && code != 0x200E && code != 0x200F && !(code >= 0x202A && code <= 0x202E) &&
           !(code >= 0x2066 && code <= 0x2069);
}

}  // namespace

QString LogLineOf(const QString& line)
{
    // Cut where the raw line's tabs still show a cookies file's line, and again once the control
    // characters are gone, which may join the words that tell of one.
    QString clean;
    for (const QChar c : line.left(CookieFreeLength(line))) {
        if (KeptInLogLine(c))
            clean += c;
    }
    clean.truncate(CookieFreeLength(clean));
    // Cut between characters, never inside a pair of surrogates.
    qsizetype length = std::min<qsizetype>(clean.size(), LogLineLimit);
    if (length > 0 && length < clean.size() && clean.at(length - 1).isHighSurrogate())
        --length;
    return clean.left(length);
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
    } else if (line.startsWith(ArtistMark)) {
        ArtistLine(line.mid(ArtistMark.size()));
    } else if (line.startsWith(FileMark)) {
        if (const std::optional<QString> file = JsonString(line.mid(FileMark.size())))
            File = *file;
    } else if (line.startsWith(EntryMark)) {
        EntryLine(line.mid(EntryMark.size()));
    } else if (line.startsWith(PlaylistMark)) {
        PlaylistLine(line.mid(PlaylistMark.size()));
    } else if (line.startsWith(LanguageMark)) {
        // A page without one prints yt-dlp's "NA" for a missing field, quoted: no language's code.
        if (const std::optional<QString> language = JsonString(line.mid(LanguageMark.size())))
            SoundLanguage = *language == QLatin1String("NA") ? QString() : *language;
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

void YtDlpOutput::ArtistLine(const QByteArray& json)
{
    // The object holds only the fields the page has; a field that is empty or blank says nothing.
    const QJsonObject fields = QJsonDocument::fromJson(json).object();
    for (const char* field : {"artist", "uploader", "channel"}) {
        const QString name = fields.value(QLatin1String(field)).toString().trimmed();
        if (!name.isEmpty()) {
            ArtistText = name;
            return;
        }
    }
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
