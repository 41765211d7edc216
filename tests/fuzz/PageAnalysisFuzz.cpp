// Watch-page analysis on arbitrary page bodies, decoded both ways the HTTP client decodes them.
#include "FuzzCheck.h"
#include "pages/PageAnalysis.h"

namespace clipora {
namespace {

// The text the lines must add up to: cut at the first NUL, every break made one LF, and a break
// at the very end dropped.
QString JoinedLinesExpected(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    QString expected = nul < 0 ? text : text.left(nul);
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expected.replace(u'\r', u'\n');
    if (expected.endsWith(u'\n'))
        expected.chop(1);
    return expected;
}

bool InSomeLine(const QString& value, const QStringList& lines)
{
    for (const QString& line : lines) {
        if (line.contains(value))
            return true;
    }
    return false;
}

void CheckField(const QString& value, const QStringList& lines, qsizetype textSize)
{
    FUZZ_CHECK(value.size() <= textSize);
    FUZZ_CHECK(value.isEmpty() || InSomeLine(value, lines));
}

void CheckPage(const QString& text, const QString& sitePrefix)
{
    const QStringList lines = SplitPageLines(text);
    FUZZ_CHECK(lines.join(u'\n') == JoinedLinesExpected(text));
    for (const QString& line : lines)
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n') && !line.contains(QChar(0)));

    WatchPageInfo info;
    AnalyseWatchPage(lines, sitePrefix, info);
    CheckField(info.VideoId, lines, text.size());
    CheckField(info.VideoToken, lines, text.size());
    CheckField(info.VideoTitle, lines, text.size());
    // Id and token are trimmed before their quotes go, so only their length is fixed; the title
    // is trimmed last.
    FUZZ_CHECK(info.VideoId.isEmpty() || info.VideoId.size() >= 8);
    FUZZ_CHECK(info.VideoToken.isEmpty() || info.VideoToken.size() >= 8);
    FUZZ_CHECK(fuzz::HasNoOuterControls(info.VideoTitle));

    // A field found by an earlier analysis is never replaced.
    WatchPageInfo preset{QStringLiteral("presetid"), QStringLiteral("presettoken"), QStringLiteral("preset")};
    AnalyseWatchPage(lines, sitePrefix, preset);
    FUZZ_CHECK(preset.VideoId == QStringLiteral("presetid"));
    FUZZ_CHECK(preset.VideoToken == QStringLiteral("presettoken"));
    FUZZ_CHECK(preset.VideoTitle == QStringLiteral("preset"));
}

}  // namespace
}  // namespace clipora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace clipora;
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString site = QStringLiteral("https://www.youtube.com");
    for (const QString& text : {QString::fromUtf8(bytes), QString::fromLatin1(bytes)}) {
        CheckPage(text, site);
        CheckPage(text, QStringLiteral("http://a"));
    }
    return 0;
}
