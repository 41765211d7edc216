// The open dialog's filter conversion on arbitrary filter strings and file names. The input is
// the filter, a NUL, then the file name; matching must agree with a plain matcher of Windows
// patterns written here.
#include "FuzzCheck.h"
#include "app/DialogFilter.h"

#include <vector>

namespace clipora {
namespace {

char32_t LowerAscii(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + 32 : c;
}

// "*" any run of characters, "?" one character, everything else itself in any ASCII letter case;
// "*.*" any name at all. The usual greedy matcher with one step back to the last star.
bool ReferenceMatch(const QString& pattern, const QString& name)
{
    if (pattern == QStringLiteral("*.*"))
        return true;
    const std::vector<char32_t> p = [&] { auto v = pattern.toUcs4(); return std::vector<char32_t>(v.begin(), v.end()); }();
    const std::vector<char32_t> n = [&] { auto v = name.toUcs4(); return std::vector<char32_t>(v.begin(), v.end()); }();
    size_t pi = 0;
    size_t ni = 0;
    size_t star = SIZE_MAX;
    size_t starName = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == U'*') {
            star = pi++;
            starName = ni;
        } else if (pi < p.size() && (p[pi] == U'?' || LowerAscii(p[pi]) == LowerAscii(n[ni]))) {
            ++pi;
            ++ni;
        } else if (star != SIZE_MAX) {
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
            FUZZ_CHECK(MatchesDialogPatterns(name, {pattern}) == ReferenceMatch(pattern, name));
        }
        FUZZ_CHECK(MatchesDialogPatterns(name, entries[i].Patterns) == ReferenceMatchesAny(name, entries[i].Patterns));
    }
    return 0;
}
