/*
 * Stateless string helpers for callers that count characters from 1 and take 0 as "not found",
 * while QString itself counts from 0.
 */
#include "base/Text.h"

namespace clipora {

int PosFrom(const QString& needle, const QString& text, int start)
{
    if (needle.isEmpty() || text.isEmpty() || start > text.size())
        return 0;
    const qsizetype from = start < 1 ? 0 : start - 1;
    const qsizetype found = text.indexOf(needle, from, Qt::CaseSensitive);
    if (found < 0)
        return 0;
    // The position inside the searched tail, shifted back by start - 1, as the callers expect.
    const qsizetype inTail = found - from + 1;
    // For a start of 1 or more this comes to found + 1. A start of 0 shifts it: "b" in "ab" gives
    // 2 + 0 - 1 = 1.
    return static_cast<int>(inTail + start - 1);
}

int Pos(const QString& needle, const QString& text)
{
    return PosFrom(needle, text, 1);
}

QString Copy(const QString& text, int start, int count)
{
    if (count <= 0)
        return {};
    if (start < 1) {
        // Positions before the text use up part of the count: start -1 with count 4 leaves the
        // first 2 characters.
        count += start - 1;
        start = 1;
    }
    if (start > text.size() || count <= 0)
        return {};
    return text.mid(start - 1, count);
}

QString TrimControls(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    // Text of blanks alone has already moved first up to last, so this loop is skipped and the
    // result is empty.
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QString AsciiLower(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return result;
}

bool EndsWithDelimiter(const QString& path)
{
    return path.endsWith(PathDelimiter);
}

}  // namespace clipora
