#include "app/DialogFilter.h"

namespace clipora {

namespace {

const QString AllNamesPattern = QStringLiteral("*.*");

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A Windows pattern in Qt's wildcard form, matching names in any ASCII letter case. Windows knows
// only "*" and "?"; brackets are plain characters there, so they become one-character classes.
// "*.*" matches every name on Windows, also one without a dot.
QString QtWildcard(const QString& pattern)
{
    if (pattern == AllNamesPattern)
        return QStringLiteral("*");
    QString wildcard;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'*' && i > 0 && pattern.at(i - 1) == u'*') {
            // A run of stars means one star; kept as it is, the expression Qt builds from it
            // backtracks past its match limit and then matches nothing.
            continue;
        }
        if (IsAsciiLetter(c)) {
            const char16_t lower = c.unicode() | 0x20;
            wildcard += u'[';
            wildcard += QChar(lower);
            wildcard += QChar(lower - 0x20);
            wildcard += u']';
        } else if (c == u'[' || c == u']') {
            wildcard += u'[';
            wildcard += c;
            wildcard += u']';
        } else {
            wildcard += c;
        }
    }
    return wildcard;
}

char32_t AsciiLowerChar(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

// The same rules as the dialog's widened wildcard, matched directly: a regular expression built
// from a pattern with many stars backtracks past its limit and then matches nothing. "*" is any
// run of characters, "?" one character (a code point, as in the dialog), anything else itself.
// Greedy, going back only to the last star: linear in practice, never exponential.
bool MatchesPattern(const QString& fileName, const QString& pattern)
{
    if (pattern == AllNamesPattern)
        return true;
    const QList<uint> p = pattern.toUcs4();
    const QList<uint> n = fileName.toUcs4();
    qsizetype pi = 0;
    qsizetype ni = 0;
    qsizetype star = -1;
    qsizetype starName = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == U'*') {
            star = pi++;
            starName = ni;
        } else if (pi < p.size() && (p[pi] == U'?' || AsciiLowerChar(p[pi]) == AsciiLowerChar(n[ni]))) {
            ++pi;
            ++ni;
        } else if (star >= 0) {
            pi = star + 1;
            ni = ++starName;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*')
        ++pi;
    return pi == p.size();
}

}  // namespace

QList<DialogFilterEntry> ParseDialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QList<DialogFilterEntry> entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries.append({parts.at(i), parts.at(i + 1).split(u';', Qt::SkipEmptyParts)});
    return entries;
}

QStringList QtNameFilters(const QList<DialogFilterEntry>& entries)
{
    // Qt takes the patterns from the last parenthesised group at the end of the text, so the
    // widened list goes last, after any parentheses the description already holds.
    QStringList filters;
    for (const DialogFilterEntry& entry : entries) {
        QStringList wildcards;
        for (const QString& pattern : entry.Patterns)
            wildcards.append(QtWildcard(pattern));
        filters.append(entry.Description + QStringLiteral(" (") + wildcards.join(u' ') + u')');
    }
    return filters;
}

bool MatchesDialogPatterns(const QString& fileName, const QStringList& patterns)
{
    for (const QString& pattern : patterns) {
        if (MatchesPattern(fileName, pattern))
            return true;
    }
    return false;
}

}  // namespace clipora
