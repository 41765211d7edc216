// What yt-dlp and deno say about themselves (--version, --help) as arbitrary bytes, decoded the way
// the facts cache decodes them: each reading checked against a plain character scan of its rule,
// and versions written from the input read back.
#include "FuzzCheck.h"
#include "ytdlp/ToolVersions.h"

#include <QDate>
#include <QStringList>
#include <optional>

namespace clipora {
namespace {

const QString JsRuntimesOption = QStringLiteral("--js-runtimes");

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// What the tools' patterns take for a blank.
bool IsAsciiBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

QString ControlsRemoved(const QString& text)
{
    QString kept;
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control)
            kept += c;
    }
    return kept;
}

// The character at `at`, or NUL past the end.
QChar CharAt(const QString& text, qsizetype at)
{
    return at < text.size() ? text[at] : QChar();
}

// The length of the run of 1 to `most` ASCII digits at `at`.
qsizetype DigitsAt(const QString& text, qsizetype at, qsizetype most)
{
    qsizetype length = 0;
    while (at + length < text.size() && IsAsciiDigit(text[at + length]))
        ++length;
    return length <= most ? length : 0;
}

std::optional<QDate> ScannedReleaseDate(const QString& line)
{
    if (line.size() < 4 || DigitsAt(line, 0, 4) != 4 || CharAt(line, 4) != u'.')
        return std::nullopt;
    const qsizetype monthLength = DigitsAt(line, 5, 2);
    if (monthLength == 0 || CharAt(line, 5 + monthLength) != u'.')
        return std::nullopt;
    const qsizetype dayAt = 5 + monthLength + 1;
    const qsizetype dayLength = DigitsAt(line, dayAt, 2);
    if (dayLength == 0)
        return std::nullopt;
    const QDate date(line.left(4).toInt(), line.mid(5, monthLength).toInt(), line.mid(dayAt, dayLength).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

bool ScannedKnowsJsRuntimes(const QString& help)
{
    for (qsizetype at = help.indexOf(JsRuntimesOption); at >= 0; at = help.indexOf(JsRuntimesOption, at + 1)) {
        const qsizetype after = at + JsRuntimesOption.size();
        const bool alone = at == 0 || IsAsciiBlank(help[at - 1]);
        const bool ends = after == help.size() || IsAsciiBlank(help[after]) || help[after] == u'=';
        if (alone && ends)
            return true;
    }
    return false;
}

// The dot-separated numbers a version line starts with, as digit runs without leading zeros;
// nothing when there are none, or when one is too long for the comparison to be told by a count.
std::optional<QStringList> ScannedVersionNumbers(const QString& line)
{
    QStringList numbers;
    qsizetype at = 0;
    while (true) {
        const qsizetype digits = DigitsAt(line, at, line.size());
        if (digits == 0)
            break;
        QString number = line.mid(at, digits);
        while (number.size() > 1 && number.front() == u'0')
            number.remove(0, 1);
        if (number.size() > 18)
            return std::nullopt;
        numbers.append(number);
        at += digits;
        if (CharAt(line, at) != u'.' || !IsAsciiDigit(CharAt(line, at + 1)))
            break;
        ++at;
    }
    return numbers;
}

// Numbers compared by value, the lists one number after another, a shorter start the smaller.
bool ScannedIsOlder(const QStringList& offered, const QStringList& current)
{
    for (qsizetype i = 0; i < offered.size() && i < current.size(); ++i) {
        if (offered[i].size() != current[i].size())
            return offered[i].size() < current[i].size();
        if (offered[i] != current[i])
            return offered[i] < current[i];
    }
    return offered.size() < current.size();
}

bool IsVersionCharacter(QChar c)
{
    return IsAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' || c == u'+' ||
           c == u'-';
}

QString ScannedDenoVersion(const QString& line)
{
    const QString prefix = QStringLiteral("deno ");
    if (!line.startsWith(prefix))
        return QString();
    qsizetype end = prefix.size();
    while (end < line.size() && IsVersionCharacter(line[end]))
        ++end;
    if (end < line.size() && !IsAsciiBlank(line[end]))
        return QString();
    const QString version = line.mid(prefix.size(), end - prefix.size());
    // Three dotted numbers first.
    qsizetype at = 0;
    for (int number = 0; number < 3; ++number) {
        const qsizetype digits = DigitsAt(version, at, version.size());
        if (digits == 0)
            return QString();
        at += digits;
        if (number < 2) {
            if (CharAt(version, at) != u'.')
                return QString();
            ++at;
        }
    }
    return version;
}

void CheckFirstLine(const QString& output)
{
    const QString first = FirstLineOf(output);
    FUZZ_CHECK(first.size() <= 300);
    FUZZ_CHECK(first == first.trimmed());
    FUZZ_CHECK(first == ControlsRemoved(first));
    FUZZ_CHECK(FirstLineOf(first) == first);
    FUZZ_CHECK(ControlsRemoved(output).contains(first));
    // Blank lines before it are skipped, and whatever follows it does not count.
    FUZZ_CHECK(FirstLineOf(QStringLiteral("\n \r\n\t\n") + output) == first);
    const QString after = QStringLiteral("later line");
    FUZZ_CHECK(FirstLineOf(output + u'\n' + after) == (first.isEmpty() ? after : first));
}

void CheckYtDlpVersion(const QString& output)
{
    // The facts keep the first line and read the date from it.
    const QString versionLine = FirstLineOf(output);
    const std::optional<QDate> release = YtDlpReleaseDate(output);
    FUZZ_CHECK(YtDlpReleaseDate(versionLine) == release);
    FUZZ_CHECK(release == ScannedReleaseDate(versionLine));
}

// Pieces of the output (split at NUL) taken as the --version answers of two yt-dlp copies.
void CheckVersionOrder(const QString& output)
{
    const QStringList versions = output.split(QChar(0)).mid(0, 3);
    for (const QString& offered : versions) {
        FUZZ_CHECK(!IsOlderYtDlp(offered, offered));
        for (const QString& current : versions) {
            const bool older = IsOlderYtDlp(offered, current);
            FUZZ_CHECK(!(older && IsOlderYtDlp(current, offered)));
            const std::optional<QStringList> offeredNumbers = ScannedVersionNumbers(FirstLineOf(offered));
            const std::optional<QStringList> currentNumbers = ScannedVersionNumbers(FirstLineOf(current));
            if (offeredNumbers && currentNumbers) {
                const bool none = offeredNumbers->isEmpty() || currentNumbers->isEmpty();
                FUZZ_CHECK(older == (!none && ScannedIsOlder(*offeredNumbers, *currentNumbers)));
            }
        }
    }
}

void CheckHelp(const QString& help)
{
    const bool knows = KnowsJsRuntimes(help);
    FUZZ_CHECK(knows == ScannedKnowsJsRuntimes(help));
    FUZZ_CHECK(!knows || help.contains(JsRuntimesOption));
    // The option as yt-dlp's help lists it, added anywhere between lines.
    const QString listed = QStringLiteral("    --js-runtimes RUNTIME           Additional JavaScript runtime to enable");
    FUZZ_CHECK(KnowsJsRuntimes(help + u'\n' + listed));
    FUZZ_CHECK(KnowsJsRuntimes(listed + u'\n' + help));
}

void CheckDenoVersion(const QString& output)
{
    const QString version = DenoVersionOf(output);
    FUZZ_CHECK(version == ScannedDenoVersion(FirstLineOf(output)));
    FUZZ_CHECK(version.isEmpty() || FirstLineOf(output).startsWith(QStringLiteral("deno ") + version));
}

// A date and a version number made from the input, written the way the tools print them, and
// what is read back.
void CheckWrittenVersions(const QByteArray& bytes, const QString& text)
{
    // Lines after the first never count; a part of the input is as good as all of it.
    const QString rest = text.left(256);
    quint32 pick = 2166136261u;
    for (const char c : bytes)
        pick = (pick ^ static_cast<unsigned char>(c)) * 16777619u;
    const QDate date = QDate(1000, 1, 1).addDays(pick % 3000000);
    if (!date.isValid() || date.year() > 9999)
        return;
    const QString padded = date.toString(QStringLiteral("yyyy.MM.dd"));
    const QString plain = QStringLiteral("%1.%2.%3").arg(date.year(), 4, 10, QChar(u'0')).arg(date.month()).arg(date.day());
    for (const QString& written : {padded, plain}) {
        for (const QString& tail : {QString(), QStringLiteral(".1"), QStringLiteral(".232912"), QStringLiteral("-nightly"),
                                    QStringLiteral(" (nightly)"), u'\n' + rest}) {
            FUZZ_CHECK(YtDlpReleaseDate(written + tail) == date);
        }
        FUZZ_CHECK(YtDlpReleaseDate(QStringLiteral("\n  ") + written + u'\n' + rest) == date);
    }
    // A later release is the newer one, however its date is written; a build of the same day is
    // newer than the day's plain release.
    const QDate later = date.addDays(1 + static_cast<int>(pick >> 12) % 400);
    if (later.year() <= 9999) {
        const QString laterText = later.toString(QStringLiteral("yyyy.M.d"));
        FUZZ_CHECK(IsOlderYtDlp(padded, laterText) && !IsOlderYtDlp(laterText, padded));
    }
    FUZZ_CHECK(!IsOlderYtDlp(padded, plain) && !IsOlderYtDlp(plain, padded));
    FUZZ_CHECK(IsOlderYtDlp(padded + u'\n' + rest, plain + QStringLiteral(".232912")));
    FUZZ_CHECK(!IsOlderYtDlp(plain + QStringLiteral(".232912"), padded));
    // Another digit after a day of two makes it no date of this form.
    FUZZ_CHECK(!YtDlpReleaseDate(padded + u'7'));

    // A release is stale from the 91st day after it on.
    const int days = static_cast<int>(pick >> 20) % 400 - 100;
    FUZZ_CHECK(IsStaleRelease(date, date.addDays(days)) == (days > YtDlpStaleDays));

    const QString number = QStringLiteral("%1.%2.%3").arg(pick % 7).arg((pick >> 3) % 60).arg((pick >> 9) % 100);
    for (const QString& suffix : {QString(), QStringLiteral("-rc.1"), QStringLiteral("+1a2b3c")}) {
        const QString version = number + suffix;
        FUZZ_CHECK(DenoVersionOf(QStringLiteral("deno ") + version) == version);
        FUZZ_CHECK(DenoVersionOf(QStringLiteral("deno ") + version +
                                 QStringLiteral(" (stable, release, x86_64-unknown-linux-gnu)\nv8 14.1.146.4\n") +
                                 rest) == version);
    }
}

void CheckOutput(const QByteArray& bytes, const QString& text)
{
    CheckFirstLine(text);
    CheckYtDlpVersion(text);
    CheckVersionOrder(text);
    CheckHelp(text);
    CheckDenoVersion(text);
    CheckWrittenVersions(bytes, text);
}

}  // namespace
}  // namespace clipora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace clipora;
    const QByteArray bytes = fuzz::Bytes(data, size);
    // As the facts cache reads a tool's output, and every code below 256 as one character.
    CheckOutput(bytes, QString::fromLocal8Bit(bytes));
    CheckOutput(bytes, QString::fromLatin1(bytes));
    return 0;
}
