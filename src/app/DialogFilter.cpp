#include "app/DialogFilter.h"

#include <QRegularExpression>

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
        const QRegularExpression expression(
            QRegularExpression::wildcardToRegularExpression(QtWildcard(pattern)));
        if (expression.match(fileName).hasMatch())
            return true;
    }
    return false;
}

}  // namespace clipora
