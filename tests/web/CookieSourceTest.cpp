// The cookies choice as one line of text: what it reads as, that each choice is written as text that
// reads back the same, and the browsers' names as a person reads them.
#include "ytdlp/CookieSource.h"

#include "support/CookieSourcePrinter.h"

#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

TEST(CookieSourceTest, EveryBrowserHasItsShownNameAndReadsBackFromItsText)
{
    const QStringList expected = {"firefox", "chromium", "chrome", "brave", "edge", "opera", "vivaldi"};
    EXPECT_EQ(CookieBrowsers(), expected);
    const QStringList shown = {"Firefox", "Chromium", "Chrome", "Brave", "Edge", "Opera", "Vivaldi"};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].toStdString());
        EXPECT_EQ(BrowserShownName(expected[i]), shown[i]);
        EXPECT_EQ(StoredText(BrowserCookies(expected[i])), expected[i]);
        EXPECT_EQ(CookieSourceOf(expected[i]), BrowserCookies(expected[i]));
        EXPECT_EQ(CookieSourceOf(shown[i]), BrowserCookies(expected[i]));
    }
    for (const char* other : {"safari", "Firefox", "", "firefox "})
        EXPECT_EQ(BrowserShownName(other), "") << other;
}

TEST(CookieSourceTest, TextReadsAsNoneABrowserOrAFileAndEachIsWrittenAsTextThatReadsTheSame)
{
    struct Case {
        QString Stored;
        CookieSource Read;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {" \t", {}},
        {"\x01opera\n", BrowserCookies("opera")},
        {"EDGE", BrowserCookies("edge")},
        {"/c.txt", FileCookies("/c.txt")},
        {" /home/me/cookies.txt\t", FileCookies("/home/me/cookies.txt")},
        {"/home/me/-x.txt", FileCookies("/home/me/-x.txt")},
        {"/", FileCookies("/")},
        {"firefox:default", {}},
        {"firefox::container", {}},
        {"vivaldi+kwallet", {}},
        {"fire fox", {}},
        {"firefoxes", {}},
        {"c.txt", {}},
        {"../c.txt", {}},
        {"~/c.txt", {}},
        {"-", {}},
        {"--cookies-from-browser", {}},
        {"/home/me/a\tb.txt", FileCookies("/home/me/a\tb.txt")},
        // No file has such a name as the settings file can hold it.
        {QStringLiteral("/home/me/Down\0\0o.txt"), {}},
        {"/home/me/a\rb.txt", {}},
        {"/home/me/a\nb.txt", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored.toStdString());
        EXPECT_EQ(CookieSourceOf(c.Stored), c.Read);
        EXPECT_EQ(CookieSourceOf(StoredText(c.Read)), c.Read);
    }
}

TEST(CookieSourceTest, ASourceNoTextStandsForIsWrittenAsNone)
{
    for (const CookieSource& odd : {BrowserCookies("safari"), BrowserCookies("Firefox"), BrowserCookies(""),
                                    FileCookies("cookies.txt"), FileCookies(""), FileCookies(" /a.txt"),
                                    CookieSource{CookieSource::Kind::File, "firefox", ""}}) {
        SCOPED_TRACE(testing::PrintToString(odd));
        EXPECT_EQ(StoredText(odd), "");
    }
    // The other field of a choice does not count.
    EXPECT_EQ(StoredText(CookieSource{CookieSource::Kind::Browser, "brave", "/x"}), "brave");
    EXPECT_EQ(StoredText(CookieSource{CookieSource::Kind::File, "brave", "/x"}), "/x");
}

}  // namespace
}  // namespace clipora
