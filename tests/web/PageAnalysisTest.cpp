#include "pages/PageAnalysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clipora {
namespace {

using namespace std::string_literals;

const QString Site = QStringLiteral("https://www.youtube.com");

struct AnalysisCase {
    const char* Name;
    std::vector<const char*> Lines;
    const char* Id;
    const char* Token;
    const char* Title;
    WatchPageInfo Given = {};
};

void PrintTo(const AnalysisCase& c, std::ostream* out)
{
    *out << c.Name;
}

class AnalyseWatchPageTest : public testing::TestWithParam<AnalysisCase> {};

TEST_P(AnalyseWatchPageTest, FindsIdTokenAndTitle)
{
    const AnalysisCase& c = GetParam();
    QStringList lines;
    for (const char* line : c.Lines)
        lines.append(QString::fromUtf8(line));
    WatchPageInfo info = c.Given;
    AnalyseWatchPage(lines, Site, info);
    EXPECT_EQ(info.VideoId, QString::fromUtf8(c.Id));
    EXPECT_EQ(info.VideoToken, QString::fromUtf8(c.Token));
    EXPECT_EQ(info.VideoTitle, QString::fromUtf8(c.Title));
}

INSTANTIATE_TEST_SUITE_P(Pages, AnalyseWatchPageTest, testing::Values(
    AnalysisCase{"NoLines", {}, "", "", ""},
    AnalysisCase{"WholeClassicPage",
                 {"<html><head>",
                  "<title>YouTube - Some clip</title>",
                  "var swfArgs = {\"video_id\": \"abcdefghijk\", \"l\": 212};",
                  "var fullscreenUrl = '/watch_fullscreen?video_id=abcdefghijk&t=OEgsToPDskK3&title=x';",
                  "</head>"},
                 "abcdefghijk", "OEgsToPDskK3", "Some clip"},
    // Raw value: a space, a quote and the letters; trimming takes the space, the quote rule the quote.
    AnalysisCase{"IdWithSpaceAndQuotes", {"x \"video_id\": \"abcdefghijk\", y"}, "abcdefghijk", "", ""},
    AnalysisCase{"IdTrimmedBeforeQuotesRemoved", {"\"video_id\":\t\"abcdefghijk\"\t\","}, "abcdefghijk", "", ""},
    AnalysisCase{"OneQuoteAtEachEndAtMost", {"\"video_id\": \"\"abcdefgh\"\","}, "\"abcdefgh", "", ""},
    AnalysisCase{"IdOfSevenCharactersDropped", {"\"video_id\": \"abcdefg\","}, "", "", ""},
    AnalysisCase{"IdOfEightCharactersKept", {"\"video_id\": \"abcdefgh\","}, "abcdefgh", "", ""},
    AnalysisCase{"IdWithoutTerminator", {"\"video_id\": \"abcdefghijk\"}"}, "", "", ""},
    AnalysisCase{"ShortIdThenLaterLine",
                 {"\"video_id\": \"abcdefg\",", "\"video_id\": \"ABCDEFGHI\","}, "ABCDEFGHI", "", ""},
    AnalysisCase{"FirstIdWins",
                 {"\"video_id\": \"FirstId123\",", "\"video_id\": \"SecondId12\","}, "FirstId123", "", ""},
    AnalysisCase{"OnlyFirstMarkerOnLineCounts",
                 {"\"video_id\": \"short\", \"video_id\": \"longenough1\","}, "", "", ""},
    AnalysisCase{"ShortIdThenEmbedAddress",
                 {"\"video_id\": \"abcdefg\",", "<embed src=\"https://www.youtube.com/v/EmbedId12&hl=en\">"},
                 "EmbedId12", "", ""},
    AnalysisCase{"JsonIdBeatsEarlierEmbedAddress",
                 {"<embed src=\"https://www.youtube.com/v/EmbedId12&hl=en\">", "\"video_id\": \"JsonId123\","},
                 "JsonId123", "", ""},
    AnalysisCase{"EmbedIdQuoted", {"https://www.youtube.com/v/ \"EmbedId12\"&"}, "EmbedId12", "", ""},
    AnalysisCase{"EmbedIdOfSevenDropped", {"https://www.youtube.com/v/abcdefg&"}, "", "", ""},
    AnalysisCase{"EmbedOfAnotherSiteIgnored", {"http://other.test/v/EmbedId12&"}, "", "", ""},
    AnalysisCase{"TokenOfSevenDropped", {"fullscreenUrl = '/x?a=b&t=abcdefg&c=d';"}, "", "", ""},
    AnalysisCase{"TokenOfEightKept", {"fullscreenUrl = '/x?a=b&t=abcdefgh&c=d';"}, "", "abcdefgh", ""},
    AnalysisCase{"TokenWithoutFollowingAmpersand", {"fullscreenUrl = '/x?t=1&t=abcdefghij';"}, "", "", ""},
    AnalysisCase{"TokenBeforeFullscreenUrlNotSeen",
                 {"a=1&t=TOKEN12345&b=2 fullscreenUrl = '/watch_fullscreen';"}, "", "", ""},
    AnalysisCase{"FullscreenUrlWithoutToken", {"fullscreenUrl = '/watch_fullscreen?a=1&b=2';"}, "", "", ""},
    AnalysisCase{"JsonToken", {"{\"t\": \"vjVQa1PpcFN\", \"k\": 1}"}, "", "vjVQa1PpcFN", ""},
    // Seven raw characters pass the position test; the five left after cleaning are too few.
    AnalysisCase{"JsonTokenShortAfterCleaning", {"{\"t\": \"abcde\",}"}, "", "", ""},
    AnalysisCase{"JsonTokenBareEight", {"{\"t\":12345678\",}"}, "", "12345678", ""},
    AnalysisCase{"UrlTokenBeatsEarlierJsonToken",
                 {"{\"t\": \"JsonToken1\",}", "fullscreenUrl = '/x?&t=UrlToken12&y';"}, "", "UrlToken12", ""},
    AnalysisCase{"TitleAcrossLinesUsesMeta",
                 {"<title>YouTube - Some", "clip</title>", "<meta name=\"title\" content=\"Meta clip\">"},
                 "", "", "Meta clip"},
    AnalysisCase{"TitleAcrossLinesWithoutMeta", {"<title>YouTube - Some", "clip</title>"}, "", "", ""},
    AnalysisCase{"BlankTitleThenLaterLine",
                 {"<title>YouTube -   </title>", "<title>YouTube - Real one</title>"}, "", "", "Real one"},
    AnalysisCase{"TitleElementBeatsEarlierMeta",
                 {"<meta name=\"title\" content=\"Meta clip\">", "<title>YouTube - Element clip</title>"},
                 "", "", "Element clip"},
    AnalysisCase{"MetaTitleTrimmed", {"<meta name=\"title\" content=\"  Meta clip \t\">"}, "", "", "Meta clip"},
    AnalysisCase{"MarkersInOtherLetterCase",
                 {"<TITLE>YouTube - Upper</TITLE>", "\"VIDEO_ID\": \"abcdefghijk\",",
                  "FullScreenUrl = '/x?&t=TOKEN12345&y';", "HTTPS://WWW.YOUTUBE.COM/v/EmbedId12&",
                  "{\"T\": \"TOKEN12345\",}", "<META NAME=\"title\" content=\"Upper meta\">"},
                 "", "", ""},
    AnalysisCase{"FieldsAlreadySetAreKept",
                 {"\"video_id\": \"abcdefghijk\",", "<title>YouTube - Page title</title>"},
                 "GivenId123", "", "Given title", WatchPageInfo{"GivenId123", "", "Given title"}}),
    [](const testing::TestParamInfo<AnalysisCase>& info) { return std::string(info.param.Name); });

struct SplitCase {
    const char* Name;
    std::u16string Text;
    std::vector<const char*> Lines;
};

void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << c.Name;
}

class SplitPageLinesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitPageLinesTest, BreaksAtEveryKindOfLineEnd)
{
    const SplitCase& c = GetParam();
    QStringList expected;
    for (const char* line : c.Lines)
        expected.append(QString::fromUtf8(line));
    EXPECT_EQ(SplitPageLines(QString::fromStdU16String(c.Text)), expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, SplitPageLinesTest, testing::Values(
    SplitCase{"Empty", u""s, {}},
    SplitCase{"OneLine", u"abc"s, {"abc"}},
    SplitCase{"CrLf", u"a\r\nb"s, {"a", "b"}},
    SplitCase{"LoneCr", u"a\rb"s, {"a", "b"}},
    SplitCase{"LoneLf", u"a\nb"s, {"a", "b"}},
    SplitCase{"BreakAtEndAddsNoLine", u"a\r\n"s, {"a"}},
    SplitCase{"CrAtEnd", u"a\r"s, {"a"}},
    SplitCase{"OnlyABreak", u"\n"s, {""}},
    SplitCase{"EmptyLineBetween", u"a\n\nb"s, {"a", "", "b"}},
    SplitCase{"TwoBreaksAtEnd", u"a\n\n"s, {"a", ""}},
    SplitCase{"CrThenCrLf", u"a\r\r\nb"s, {"a", "", "b"}},
    SplitCase{"LfThenCrIsTwoBreaks", u"a\n\rb"s, {"a", "", "b"}},
    SplitCase{"EndsAtNul", u"a\nb\0c\nd"s, {"a", "b"}},
    SplitCase{"NulFirst", u"\0abc"s, {}},
    SplitCase{"NonAsciiKept", u"gr\u00fc\u00dfe\r\n\u20ac"s, {"gr\u00fc\u00dfe", "\u20ac"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace clipora
