// yt-dlp's two streams on arbitrary bytes, fed whole, byte by byte and in pieces cut anywhere
// with the streams interleaved: every way must read the same, and agree with a plain reading of
// the lines. The bytes before the first NUL are its standard output, those after it its error
// stream; without a NUL the whole input is both.
#include "FuzzCheck.h"
#include "ytdlp/YtDlp.h"
#include "ytdlp/YtDlpAdvice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace clipora {
namespace {

using ProgressCall = std::pair<std::int64_t, std::optional<std::int64_t>>;

const QByteArray ProgressMark = "[clipora-progress] ";
const QByteArray TitleMark = "[clipora-title] ";
const QByteArray FileMark = "[clipora-file] ";
const QByteArray ArtistMark = "[clipora-artist] ";
// The longest line kept; the rest of a longer one is dropped.
constexpr qsizetype LineLimit = 64 * 1024;

struct Reading {
    std::vector<ProgressCall> Progress;
    QString Title;
    QString Artist;
    QString FilePath;
    QString LastError;

    bool operator==(const Reading&) const = default;
};

enum class Stream { Out, Err };

// Pieces of the two streams in the order they are fed.
using FeedPlan = std::vector<std::pair<Stream, QByteArray>>;

Reading Read(const FeedPlan& plan)
{
    Reading reading;
    YtDlpOutput output;
    output.Progress = [&reading](std::int64_t received, std::optional<std::int64_t> total) {
        FUZZ_CHECK(received >= 0);
        FUZZ_CHECK(!total || *total >= 0);
        reading.Progress.push_back({received, total});
    };
    for (const auto& [stream, piece] : plan) {
        if (stream == Stream::Out)
            output.FeedStdout(piece);
        else
            output.FeedStderr(piece);
    }
    output.Finish();
    reading.Title = output.Title();
    reading.Artist = output.Artist();
    reading.FilePath = output.FilePath();
    reading.LastError = output.LastError();
    // Nothing is left over to count twice.
    output.Finish();
    FUZZ_CHECK(output.Title() == reading.Title && output.Artist() == reading.Artist &&
               output.FilePath() == reading.FilePath && output.LastError() == reading.LastError);
    return reading;
}

// The lines of a stream as a program that reads it whole sees them.
QList<QByteArray> LinesOf(const QByteArray& stream)
{
    QList<QByteArray> lines;
    QByteArray line;
    for (const char c : stream + '\n') {
        if (c == '\n' || c == '\r') {
            if (!line.isEmpty())
                lines.append(line.left(LineLimit));
            line.clear();
        } else {
            line.append(c);
        }
    }
    return lines;
}

std::optional<QString> JsonString(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]");
    if (!document.isArray() || document.array().size() != 1 || !document.array().at(0).isString())
        return std::nullopt;
    return document.array().at(0).toString();
}

std::optional<std::int64_t> Count(const QByteArray& field)
{
    bool ok = false;
    const qint64 value = field.toLongLong(&ok);
    return ok && value >= 0 ? std::optional<std::int64_t>(value) : std::nullopt;
}

// Up to 18 decimal digits and nothing else: what yt-dlp prints for a byte count.
std::optional<std::int64_t> PlainCount(const QByteArray& field)
{
    if (field.isEmpty() || field.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A JSON string in its simplest form: quotes around printable text without escapes, the way
// yt-dlp prints most titles and paths.
std::optional<QString> PlainJsonString(const QByteArray& text)
{
    // JSON's own blanks; a line holds no line breaks.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t'))
        --last;
    const QByteArray trimmed = text.mid(first, last - first);
    if (trimmed.size() < 2 || !trimmed.startsWith('"') || !trimmed.endsWith('"'))
        return std::nullopt;
    const QByteArray inner = trimmed.mid(1, trimmed.size() - 2);
    for (const char c : inner) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\')
            return std::nullopt;
    }
    const QString value = QString::fromUtf8(inner);
    return value.toUtf8() == inner ? std::optional<QString>(value) : std::nullopt;
}

Reading ExpectedReading(const QByteArray& out, const QByteArray& err)
{
    Reading expected;
    for (const QByteArray& line : LinesOf(out)) {
        if (line.startsWith(ProgressMark)) {
            const QList<QByteArray> fields = line.mid(ProgressMark.size()).split(' ');
            const std::optional<std::int64_t> received = Count(fields.value(0));
            const std::optional<std::int64_t> total = Count(fields.value(1));
            // A count as yt-dlp prints it is read as it is, whatever else the reading allows.
            if (const std::optional<std::int64_t> plain = PlainCount(fields.value(0)))
                FUZZ_CHECK(received == plain);
            if (const std::optional<std::int64_t> plain = PlainCount(fields.value(1)))
                FUZZ_CHECK(total == plain);
            if (fields.value(1) == "NA" || fields.size() < 2)
                FUZZ_CHECK(!total);
            if (received) {
                FUZZ_CHECK(fields.value(0).contains(QByteArray::number(*received)));
                expected.Progress.push_back({*received, total});
            }
        } else if (line.startsWith(TitleMark)) {
            const std::optional<QString> title = JsonString(line.mid(TitleMark.size()));
            if (const std::optional<QString> plain = PlainJsonString(line.mid(TitleMark.size())))
                FUZZ_CHECK(title == plain);
            if (title)
                expected.Title = *title;
        } else if (line.startsWith(ArtistMark)) {
            // The first of the fields with more than blanks, in their order.
            const QJsonObject fields = QJsonDocument::fromJson(line.mid(ArtistMark.size())).object();
            for (const char* field : {"artist", "uploader", "channel"}) {
                const QString name = fields.value(QLatin1String(field)).toString().trimmed();
                if (!name.isEmpty()) {
                    expected.Artist = name;
                    break;
                }
            }
        } else if (line.startsWith(FileMark)) {
            const std::optional<QString> file = JsonString(line.mid(FileMark.size()));
            if (const std::optional<QString> plain = PlainJsonString(line.mid(FileMark.size())))
                FUZZ_CHECK(file == plain);
            if (file)
                expected.FilePath = *file;
        }
    }
    QString lastError;
    QString lastOther;
    for (const QByteArray& line : LinesOf(err)) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty())
            continue;
        if (text.startsWith(QStringLiteral("ERROR:")))
            lastError = text;
        lastOther = text;
    }
    expected.LastError = lastError.isEmpty() ? lastOther : lastError;
    return expected;
}

// A small generator of piece lengths, seeded from the input, so that a failure replays.
class Pieces {
public:
    explicit Pieces(const QByteArray& bytes)
    {
        for (const char c : bytes)
            State = (State ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }

    qsizetype Next(qsizetype left)
    {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        // Mostly short pieces, now and then a long one.
        const std::uint64_t draw = State >> 33;
        const qsizetype most = draw % 4 == 0 ? 4096 : 9;
        return std::min(left, static_cast<qsizetype>(1 + (draw >> 2) % static_cast<std::uint64_t>(most)));
    }

    bool Coin()
    {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        return (State >> 40) & 1;
    }

private:
    std::uint64_t State = 14695981039346656037ULL;
};

FeedPlan Whole(const QByteArray& out, const QByteArray& err)
{
    return {{Stream::Out, out}, {Stream::Err, err}};
}

FeedPlan ByteByByte(const QByteArray& out, const QByteArray& err)
{
    FeedPlan plan;
    for (qsizetype at = 0; at < std::max(out.size(), err.size()); ++at) {
        if (at < err.size())
            plan.push_back({Stream::Err, err.mid(at, 1)});
        if (at < out.size())
            plan.push_back({Stream::Out, out.mid(at, 1)});
    }
    return plan;
}

FeedPlan CutAnywhere(const QByteArray& out, const QByteArray& err, Pieces& pieces)
{
    FeedPlan plan;
    qsizetype outAt = 0;
    qsizetype errAt = 0;
    while (outAt < out.size() || errAt < err.size()) {
        const bool fromOut = errAt == err.size() || (outAt < out.size() && pieces.Coin());
        const QByteArray& stream = fromOut ? out : err;
        qsizetype& at = fromOut ? outAt : errAt;
        const qsizetype length = pieces.Next(stream.size() - at);
        plan.push_back({fromOut ? Stream::Out : Stream::Err, stream.mid(at, length)});
        // An empty piece now and then, as a read that returned nothing.
        if (pieces.Coin() && pieces.Coin())
            plan.push_back({fromOut ? Stream::Out : Stream::Err, QByteArray()});
        at += length;
    }
    return plan;
}

bool HasNoLineBreak(const QString& text)
{
    return !text.contains(u'\n') && !text.contains(u'\r');
}

void CheckStreams(const QByteArray& out, const QByteArray& err, Pieces& pieces)
{
    const Reading whole = Read(Whole(out, err));
    FUZZ_CHECK(whole == ExpectedReading(out, err));
    FUZZ_CHECK(Read(ByteByByte(out, err)) == whole);
    FUZZ_CHECK(Read(CutAnywhere(out, err, pieces)) == whole);

    // The error line the user is shown is one whole line of the error stream, trimmed.
    FUZZ_CHECK(HasNoLineBreak(whole.LastError) && whole.LastError == whole.LastError.trimmed());
    // One of the advice lines, for the cookies chosen, or none; without cookies none that speaks of
    // them.
    for (const CookieSource& cookies :
         {CookieSource{}, BrowserCookies("firefox"), FileCookies("/home/me/cookies.txt")}) {
        const QString advice = YtDlpAdvice(whole.LastError, cookies);
        FUZZ_CHECK(advice.isEmpty() || advice == CurrentYtDlpAdvice || advice == SignInAdvice(cookies) ||
                   (cookies.From != CookieSource::Kind::None && advice == UnreadableCookiesAdvice(cookies)));
    }
    const QString logged = LogLineOf(whole.LastError);
    FUZZ_CHECK(logged.size() <= 300 && logged.size() <= whole.LastError.size());
    for (const QChar c : logged)
        FUZZ_CHECK(c.category() != QChar::Other_Control);
    // What is logged is a beginning of the line without its controls, and holds nothing the log
    // would still cut: no quote of a cookies file, no cookie header's value. The log also drops the
    // marks that turn the text's direction and the line separators, so both are compared without
    // any mark of format or separator of lines.
    const auto plain = [](const QString& text) {
        QString kept;
        for (const QChar c : text) {
            const QChar::Category category = c.category();
            if (category != QChar::Other_Control && category != QChar::Other_Format &&
                category != QChar::Separator_Line && category != QChar::Separator_Paragraph)
                kept += c;
        }
        return kept;
    };
    FUZZ_CHECK(plain(whole.LastError).startsWith(plain(logged)));
    FUZZ_CHECK(LogLineOf(logged) == logged);

    // The fields come from standard output alone, and the error line from the error stream alone.
    const Reading errOnly = Read(Whole(QByteArray(), out));
    FUZZ_CHECK(errOnly.Progress.empty() && errOnly.Title.isEmpty() && errOnly.Artist.isEmpty() &&
               errOnly.FilePath.isEmpty());
    const Reading outOnly = Read(Whole(err, QByteArray()));
    FUZZ_CHECK(outOnly.LastError.isEmpty());
}

}  // namespace
}  // namespace clipora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace clipora;
    const QByteArray bytes = fuzz::Bytes(data, size);
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray out = nul < 0 ? bytes : bytes.left(nul);
    const QByteArray err = nul < 0 ? bytes : bytes.mid(nul + 1);
    Pieces pieces(bytes);
    CheckStreams(out, err, pieces);
    return 0;
}
