#include "app/IniFile.h"

#include "base/Text.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace clipora {

namespace {

const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// QString::fromUtf8 drops a byte order mark at the start of what it decodes. Only the file's own
// mark is no text; one at the start of a name or value (a folder may begin with U+FEFF) is kept.
QString FromUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Windows drops spaces and tabs around names and values, nothing else.
QByteArray TrimBlanks(const QByteArray& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text.at(first)))
        ++first;
    while (last > first && IsBlank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

bool SameName(const QString& a, const QString& b)
{
    return AsciiLower(a) == AsciiLower(b);
}

bool IsComment(const QByteArray& trimmedLine)
{
    return trimmedLine.startsWith(';');
}

// The name of a "[section]" line; nothing for any other line.
std::optional<QString> SectionNameOf(const QByteArray& line)
{
    const QByteArray trimmed = TrimBlanks(line);
    if (!trimmed.startsWith('['))
        return std::nullopt;
    qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        close = trimmed.size();
    return FromUtf8(TrimBlanks(trimmed.mid(1, close - 1)));
}

// The key of a "key=value" line as it is spelled in the file; nothing for headers, comments and
// lines without "=".
std::optional<QByteArray> KeyBytesOf(const QByteArray& line)
{
    const QByteArray trimmed = TrimBlanks(line);
    if (trimmed.startsWith('[') || IsComment(trimmed))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    const QByteArray key = TrimBlanks(trimmed.left(equals));
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

// Windows drops one pair of quotes around a value it reads. A value with a blank at either end, or
// one that is itself quoted, is therefore written inside such a pair: a folder named " x " or
// "'x'" reads back as it was written.
bool IsQuoted(const QByteArray& value)
{
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

QByteArray StoredValue(const QByteArray& value)
{
    const bool outerBlank = !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()));
    return outerBlank || IsQuoted(value) ? '"' + value + '"' : value;
}

QString ValueOf(const QByteArray& line)
{
    const QByteArray value = TrimBlanks(line.mid(line.indexOf('=') + 1));
    return FromUtf8(IsQuoted(value) ? value.mid(1, value.size() - 2) : value);
}

QList<QByteArray> SplitLines(QByteArray content)
{
    if (content.startsWith(Utf8Bom))
        content.remove(0, Utf8Bom.size());
    QList<QByteArray> lines;
    if (content.isEmpty())
        return lines;
    lines = content.split('\n');
    // The final line break ends the last line; it does not start an empty one.
    if (content.endsWith('\n'))
        lines.removeLast();
    // Every CR before the LF belongs to the line break: a kept one would end the line written
    // back, and the next reading would drop it, so a line could turn into a header only then.
    for (QByteArray& line : lines) {
        while (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

QString FirstLine(const QString& text)
{
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r')
        ++end;
    return text.left(end);
}

std::optional<int> DecimalInteger(const QString& digits, bool negative)
{
    if (digits.isEmpty())
        return std::nullopt;
    const qint64 limit = negative ? -static_cast<qint64>(std::numeric_limits<int>::min())
                                  : std::numeric_limits<int>::max();
    qint64 magnitude = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

std::optional<int> HexadecimalInteger(const QString& digits, bool negative)
{
    if (digits.isEmpty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (const QChar c : digits) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c, 0, Qt::CaseInsensitive);
        if (digit < 0 || value > 0x0FFFFFFFu)
            return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    // 32-bit arithmetic: "$FFFFFFFF" is -1, and "-$80000000" wraps to the smallest int.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// `text` as a whole number the way the settings file's home platform reads one: an optional sign,
// then decimal digits, or hexadecimal digits after "$", "0x" or "x" (any letter case). Nothing
// when anything else is there, a number followed by other characters included, or when it does
// not fit: a decimal number must fit an int, a hexadecimal one 32 bits (read as two's complement).
std::optional<int> WholeInteger(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    const QString rest = text.mid(i);
    for (const QString& prefix : {QStringLiteral("$"), QStringLiteral("0x"), QStringLiteral("x")}) {
        if (rest.startsWith(prefix, Qt::CaseInsensitive))
            return HexadecimalInteger(rest.mid(prefix.size()), negative);
    }
    return DecimalInteger(rest, negative);
}

}  // namespace

IniFile::IniFile(QString path)
    : Path(std::move(path))
{
    QFile file(Path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + Path.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("Cannot read " + Path.toStdString() + ": " + file.errorString().toStdString());
    HasBom = content.startsWith(Utf8Bom);
    Lines = SplitLines(content);
}

namespace {

// Index of the first header of `section` in `lines`, -1 when there is none. Like Windows, only
// the first of several equally named sections counts.
qsizetype FindSection(const QList<QByteArray>& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = SectionNameOf(lines.at(i));
        if (name && SameName(*name, section))
            return i;
    }
    return -1;
}

// Index of the line after the last one of the section whose header is at `header`.
qsizetype SectionEnd(const QList<QByteArray>& lines, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < lines.size() && !SectionNameOf(lines.at(i)))
        ++i;
    return i;
}

qsizetype FindKey(const QList<QByteArray>& lines, qsizetype header, const QString& key)
{
    const qsizetype end = SectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const std::optional<QByteArray> name = KeyBytesOf(lines.at(i));
        if (name && SameName(FromUtf8(*name), key))
            return i;
    }
    return -1;
}

}  // namespace

std::optional<QString> IniFile::ReadString(const QString& section, const QString& key) const
{
    const qsizetype header = FindSection(Lines, section);
    if (header < 0)
        return std::nullopt;
    const qsizetype line = FindKey(Lines, header, key);
    if (line < 0)
        return std::nullopt;
    return ValueOf(Lines.at(line));
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const
{
    return ReadString(section, key).value_or(fallback);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int fallback) const
{
    const std::optional<QString> value = ReadString(section, key);
    if (!value)
        return fallback;
    return WholeInteger(*value).value_or(fallback);
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QByteArray valueBytes = StoredValue(FirstLine(value).toUtf8());
    const qsizetype header = FindSection(Lines, section);
    if (header < 0) {
        Lines.append('[' + section.toUtf8() + ']');
        Lines.append(key.toUtf8() + '=' + valueBytes);
        return;
    }
    const qsizetype line = FindKey(Lines, header, key);
    if (line >= 0) {
        Lines[line] = *KeyBytesOf(Lines.at(line)) + '=' + valueBytes;
        return;
    }
    // After the section's last non-empty line, so a blank line before the next section stays
    // where it is.
    qsizetype insertAt = SectionEnd(Lines, header);
    while (insertAt - 1 > header && TrimBlanks(Lines.at(insertAt - 1)).isEmpty())
        --insertAt;
    Lines.insert(insertAt, key.toUtf8() + '=' + valueBytes);
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::Save() const
{
    // The file's byte order mark stays: dropped, a second mark behind it would become the first
    // and vanish at the next save, until a line behind it turned into a header of its own.
    QByteArray content = HasBom ? Utf8Bom : QByteArray();
    for (const QByteArray& line : Lines)
        content += line + '\n';

    QSaveFile file(Path);
    // A program folder that the user may not write can still hold a settings file that the
    // user may: that file is then written in place, as Windows does.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw std::runtime_error("Cannot write " + Path.toStdString() + ": " + file.errorString().toStdString());
}

}  // namespace clipora
