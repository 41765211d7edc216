// The open dialog's filter conversion on arbitrary filter strings and file names. The input is
// the filter, a NUL, then the file name; matching must agree with a plain matcher of Windows
// patterns written here and, where the pattern has few stars, with what the dialog shows.
#include "FuzzCheck.h"
#include "app/DialogFilter.h"

#include <QRegularExpression>
#include <vector>

namespace clipora {
namespace {

char32_t LowerAscii(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + 32 : c;
}

// "*" any run of characters, "?" one character, everything else itself in any ASCII letter case;
// "*.*" any name at all. A table of which pattern prefix matches which name prefix.
bool ReferenceMatch(const QString& pattern, const QString& name)
{
    if (pattern == QStringLiteral("*.*"))
        return true;
    const QList<uint> p = pattern.toUcs4();
    const QList<uint> n = name.toUcs4();
    std::vector<char> previous(n.size() + 1, 0);
    std::vector<char> current(n.size() + 1, 0);
    previous[0] = 1;
    for (qsizetype i = 1; i <= p.size(); ++i) {
        const char32_t c = p[i - 1];
        current[0] = previous[0] && c == U'*';
        for (qsizetype j = 1; j <= n.size(); ++j) {
            if (c == U'*')
                current[j] = previous[j] || current[j - 1];
            else
                current[j] = previous[j - 1] && (c == U'?' || LowerAscii(c) == LowerAscii(n[j - 1]));
        }
        std::swap(previous, current);
    }
    return previous[n.size()];
}

// What the dialog itself does with the widened wildcard of the filter text; only asked for
// patterns with few stars, where the expression stays within its backtracking limit.
bool DialogShows(const QString& pattern, const QString& name)
{
    const QString text = QtNameFilters({{QStringLiteral("d"), {pattern}}}).constFirst();
    const QString wildcard = text.mid(3, text.size() - 4);
    const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(wildcard));
    return expression.match(name).hasMatch();
}

bool ReferenceMatchesAny(const QString& name, const QStringList& patterns)
{
    for (const QString& pattern : patterns) {
        if (ReferenceMatch(pattern, name))
            return true;
    }
    return false;
}

}  // namespace
}  // namespace clipora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace clipora;
    const QByteArray bytes = fuzz::Bytes(data, size);
    const qsizetype split = bytes.indexOf('\0');
    const QString filter = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    // A name on this platform holds neither "/" nor NUL.
    QString name = split < 0 ? QStringLiteral("Clip.Avi") : QString::fromUtf8(bytes.mid(split + 1));
    name.remove(u'/');
    name.remove(QChar(0));

    const QList<DialogFilterEntry> entries = ParseDialogFilter(filter);
    FUZZ_CHECK(entries.size() == (filter.count(u'|') + 1) / 2);
    const QStringList qtFilters = QtNameFilters(entries);
    FUZZ_CHECK(qtFilters.size() == entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(qtFilters[i].startsWith(entries[i].Description + QStringLiteral(" (")));
        FUZZ_CHECK(qtFilters[i].endsWith(u')'));
        for (const QString& pattern : entries[i].Patterns) {
            FUZZ_CHECK(!pattern.isEmpty() && !pattern.contains(u';') && !pattern.contains(u'|'));
            const bool matches = MatchesDialogPatterns(name, {pattern});
            FUZZ_CHECK(matches == ReferenceMatch(pattern, name));
            if (pattern.count(u'*') <= 4 && pattern != QStringLiteral("*.*"))
                FUZZ_CHECK(matches == DialogShows(pattern, name));
        }
        FUZZ_CHECK(MatchesDialogPatterns(name, entries[i].Patterns) == ReferenceMatchesAny(name, entries[i].Patterns));
    }
    return 0;
}
