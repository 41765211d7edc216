/*
 * Checks how a list of paths turns into one line of text and back, and how a text of page
 * addresses is split. ParseFileList and FormatFileList each have a table of cases, and the last
 * test feeds the output of one into the other, so both must agree on quoting. Several paths are
 * each quoted, with a blank between them and inner quotes doubled; one path stands bare unless it
 * would then read as the quoted form. Text that breaks the quoted form is kept whole as a single
 * path.
 */
#include "app/FileList.h"

#include "support/QtPrinters.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <vector>

#include <string>

namespace clipora {
namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

struct ParseCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits or underscores.
    const char* Name;
    QString Text;
    QStringList Paths;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ParseFileListTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFileListTest, ReadsTheQuotedFormOrOnePath)
{
    EXPECT_EQ(ParseFileList(GetParam().Text), GetParam().Paths);
}

// Two quotes in a row inside a quoted path stand for one, so DoubledQuoteInside yields a name
// holding "hi" in plain quotes. In NoBlankBetween the pair in the middle therefore closes nothing;
// the quote that does close is followed by x, and the whole text stays one path.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFileListTest,
    ::testing::Values(
        ParseCase{"TwoQuoted", U("\"/v/a.mp4\" \"/v/b b.mp4\""), {U("/v/a.mp4"), U("/v/b b.mp4")}},
        ParseCase{"ThreeWithWideGaps", U("  \"/v/a.mp4\"   \"/v/b.mp4\" \"/v/c.mp4\"  "),
                  {U("/v/a.mp4"), U("/v/b.mp4"), U("/v/c.mp4")}},
        ParseCase{"OneQuoted", U("\"/v/b b.mp4\""), {U("/v/b b.mp4")}},
        ParseCase{"OneUnquotedWithBlanks", U("/v/my clip.mp4"), {U("/v/my clip.mp4")}},
        ParseCase{"OneUnquotedKeepsItsEnds", U(" /v/clip.mp4 "), {U(" /v/clip.mp4 ")}},
        ParseCase{"UnquotedHoldingQuotes", U("/v/\"a\" \"b\".mp4"), {U("/v/\"a\" \"b\".mp4")}},
        ParseCase{"DoubledQuoteInside", U("\"/v/say \"\"hi\"\".mp4\" \"/v/b.mp4\""),
                  {U("/v/say \"hi\".mp4"), U("/v/b.mp4")}},
        ParseCase{"BlankAtAPathsEnd", U("\"/v/a \" \"/v/b\""), {U("/v/a "), U("/v/b")}},
        ParseCase{"NonAscii", U("\"/v/Käse 日本.mp4\" \"/v/ü\""), {U("/v/Käse 日本.mp4"), U("/v/ü")}},
        ParseCase{"EmptyQuoted", U("\"\""), {U("")}},
        // Text that does not read cleanly is one path, as it always was.
        ParseCase{"UnbalancedQuote", U("\"/v/a.mp4\" \"/v/b.mp4"), {U("\"/v/a.mp4\" \"/v/b.mp4")}},
        ParseCase{"OnlyAnOpeningQuote", U("\"/v/a.mp4"), {U("\"/v/a.mp4")}},
        ParseCase{"NameAfterClosingQuote", U("\"/v/a\".mp4"), {U("\"/v/a\".mp4")}},
        ParseCase{"NoBlankBetween", U("\"/v/a.mp4\"\"/v/b.mp4\"x"), {U("\"/v/a.mp4\"\"/v/b.mp4\"x")}},
        ParseCase{"UnquotedAfterQuoted", U("\"/v/a.mp4\" /v/b.mp4"), {U("\"/v/a.mp4\" /v/b.mp4")}},
        ParseCase{"TabIsNoGap", U("\"/v/a.mp4\"\t\"/v/b.mp4\""), {U("\"/v/a.mp4\"\t\"/v/b.mp4\"")}},
        ParseCase{"Empty", U(""), {U("")}},
        ParseCase{"BlanksOnly", U("   "), {U("   ")}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct FormatCase {
    const char* Name;
    QStringList Paths;
    QString Text;
};

void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.Name;
}

class FormatFileListTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatFileListTest, WritesTheQuotedFormForSeveral)
{
    EXPECT_EQ(FormatFileList(GetParam().Paths), GetParam().Text);
}

// In OneThatLooksQuoted the path holds four quotes; doubling makes eight and the outer pair ten,
// which parses back to the single path instead of two paths, a and b.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFileListTest,
    ::testing::Values(
        FormatCase{"Two", {U("/v/a.mp4"), U("/v/b b.mp4")}, U("\"/v/a.mp4\" \"/v/b b.mp4\"")},
        FormatCase{"OneStandsAsItIs", {U("/v/b b.mp4")}, U("/v/b b.mp4")},
        FormatCase{"OneHoldingQuotesStandsAsItIs", {U("/v/say \"hi\".mp4")}, U("/v/say \"hi\".mp4")},
        FormatCase{"QuoteDoubled", {U("/v/say \"hi\".mp4"), U("/v/b")}, U("\"/v/say \"\"hi\"\".mp4\" \"/v/b\"")},
        // A single path that would read as the quoted form is quoted itself.
        FormatCase{"OneThatLooksQuoted", {U("\"a\" \"b\"")}, U("\"\"\"a\"\" \"\"b\"\"\"")},
        FormatCase{"None", {}, U("")}),
    [](const auto& info) { return std::string(info.param.Name); });

// Every list of paths comes back unchanged from its text: each list of one to three paths drawn
// from paths that are hard to write.
TEST(FileList, PageAddressesAreSeparatedByBlanksAndLineBreaks)
{
    struct AddressCase {
        QString Text;
        QStringList Addresses;
    };
    // Any run of blanks, tabs, carriage returns and line feeds counts as one gap. Text without an
    // address gives one empty entry, not an empty list.
    const std::vector<AddressCase> cases = {
        {"https://a.example/watch?v=1", {"https://a.example/watch?v=1"}},
        {"https://a.example/1 https://a.example/2", {"https://a.example/1", "https://a.example/2"}},
        {"  https://a.example/1\r\n\thttps://a.example/2\n", {"https://a.example/1", "https://a.example/2"}},
        {"", {""}},
        {" \n ", {""}},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(ParseAddressList(c.Text), c.Addresses);
    }
}

// Lists start at one path because the empty list cannot come back: its text is empty, and empty
// text reads as one empty path.
TEST(FileList, EveryListSurvivesItsText)
{
    const QStringList pool = {
        U("/v/a.mp4"),
        U("/v/b b.mp4"),
        U("/v/say \"hi\".mp4"),
        U("/v/ends in a blank "),
        U(" /v/begins with a blank"),
        U("/v/Käse clip 日本.mp4"),
        U("\"/v/quoted\""),
        U("\"a\" \"b\""),
        U("/v/\"\""),
        U("\""),
        U("/v/tab\there"),
        U(""),
    };
    int lists = 0;
    const auto check = [&lists](const QStringList& paths) {
        ++lists;
        const QString text = FormatFileList(paths);
        EXPECT_EQ(ParseFileList(text), paths) << text.toStdString();
    };
    for (const QString& a : pool) {
        check({a});
        for (const QString& b : pool) {
            check({a, b});
            for (const QString& c : pool)
                check({a, b, c});
        }
    }
    // Proves that the loops really ran: 12 + 144 + 1728 = 1884 lists. A path added to the pool
    // changes the 12 here too.
    EXPECT_EQ(lists, 12 + 12 * 12 + 12 * 12 * 12);
}

}  // namespace
}  // namespace clipora
