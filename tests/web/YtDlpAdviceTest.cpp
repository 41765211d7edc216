// The advice added before "Can't read Youtube video information." for the errors a person can
// do something about, in yt-dlp's own words and the sites' it passes on: each with no cookies, a
// browser's and a file's chosen, and lines that get none.
#include "ytdlp/YtDlpAdvice.h"

#include "support/CookieSourcePrinter.h"

#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

const QString NoneChosen = "The site asks who you are: under Options, choose the browser you are signed in with.";
const QString FirefoxChosen = "The site asks who you are: the cookies of Firefox were not enough; sign in to the site in "
                              "Firefox and try again.";
const QString FileChosen = "The site asks who you are: the cookies file my cookies.txt was not enough; export it again "
                           "from a browser signed in to the site and try again.";

const CookieSource Firefox = BrowserCookies("firefox");
const CookieSource File = FileCookies("/home/me/Downloads/my cookies.txt");

// yt-dlp's error lines when a site wants to know who is watching: the current yt-dlp's (which adds
// its hint to YouTube's reasons), 2023.03's (which passes YouTube's reasons on as they are) and other
// big sites'.
const std::vector<const char*> SignInLines = {
    "ERROR: [youtube] dQw4w9WgXcQ: Sign in to confirm you\u2019re not a bot. Use --cookies-from-browser or --cookies "
    "for the authentication. See  https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for "
    "how to manually pass cookies. Also see  https://github.com/yt-dlp/yt-dlp/wiki/Extractors#exporting-youtube-"
    "cookies  for tips on effectively exporting YouTube cookies",
    "ERROR: [youtube] abc: Sign in to confirm you\u2019re not a bot. This helps protect our community. Learn more",
    "ERROR: [youtube] abc: Sign in to confirm your age. This video may be inappropriate for some users.",
    "ERROR: [youtube] abc: Sign in to confirm your age. This video may be inappropriate for some users. Use "
    "--cookies-from-browser or --cookies for the authentication.",
    "ERROR: [youtube] abc: This video may be inappropriate for some users.",
    "ERROR: [youtube] abc: Sorry, this content is age-restricted",
    "ERROR: [youtube] abc: Private video. Sign in if you've been granted access to this video",
    "ERROR: [youtube] abc: Join this channel to get access to members-only content like this video, and other "
    "exclusive perks.",
    "ERROR: [youtube] abc: This video is available to this channel's members on level: Member (or any higher level). "
    "Join this channel to get access to members-only content and other exclusive perks.",
    "ERROR: [youtube] abc: This video is only available to Music Premium members",
    "ERROR: [youtube:tab] UCx: Login details are needed to download this content. Use --cookies-from-browser or "
    "--cookies for the authentication.",
    "ERROR: [vimeo] 123: This video is only available for registered users. Use --cookies, --cookies-from-browser, "
    "--username and --password, or --netrc (vimeo) to provide account credentials",
    "ERROR: [Instagram] Cx1: Requested content is not available, rate-limit reached or login required. Use "
    "--cookies, --cookies-from-browser, --username and --password, or --netrc (instagram) to provide account "
    "credentials",
    "ERROR: [Instagram] Cx1: Requested content is not available, rate-limit reached or login required",
    "ERROR: [Instagram] Cx1: You need to log in to access this content",
    "ERROR: [TikTok] 7: This post may not be comfortable for some audiences. Log in for access. Use "
    "--cookies-from-browser or --cookies for the authentication.",
    "ERROR: [TikTok] 7: This post may not be comfortable for some audiences. Log in for access.",
    "ERROR: [TikTok] 7: TikTok is requiring login for access to this content",
    "ERROR: [TikTok] 7: You do not have permission to view this post. Log into an account that has access.",
    "ERROR: [twitter] 1834: NSFW tweet requires authentication. Use --cookies, --cookies-from-browser, --username and "
    "--password, --netrc-cmd, or --netrc (twitter) to provide account credentials",
    "ERROR: [twitter] 1834: You are not authorized to view this protected tweet. Use --cookies-from-browser or "
    "--cookies for the authentication.",
    "ERROR: [generic] abc: This video is only available for registered users",
};

TEST(YtDlpAdviceTest, ASiteThatAsksWhoYouAreIsAnsweredWithTheCookiesChosen)
{
    for (const char* line : SignInLines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(YtDlpAdvice(line), NoneChosen);
        EXPECT_EQ(YtDlpAdvice(line, Firefox), FirefoxChosen);
        EXPECT_EQ(YtDlpAdvice(line, File), FileChosen);
    }
}

TEST(YtDlpAdviceTest, EachBrowserIsNamedAsTheDialogShowsIt)
{
    const std::vector<std::pair<QString, QString>> browsers = {
        {"firefox", "Firefox"}, {"chromium", "Chromium"}, {"chrome", "Chrome"}, {"brave", "Brave"},
        {"edge", "Edge"},       {"opera", "Opera"},       {"vivaldi", "Vivaldi"}};
    for (const auto& [browser, shown] : browsers) {
        EXPECT_EQ(SignInAdvice(BrowserCookies(browser)),
                  "The site asks who you are: the cookies of " + shown + " were not enough; sign in to the site in " +
                      shown + " and try again.");
        EXPECT_EQ(UnreadableCookiesAdvice(BrowserCookies(browser)),
                  "The cookies of " + shown + " could not be read: under Options, choose the browser you are signed in "
                                              "with.");
    }
    // A file by its name alone, without what the log cannot show.
    EXPECT_EQ(SignInAdvice(FileCookies("/tmp/a\nb\tc.txt")),
              "The site asks who you are: the cookies file abc.txt was not enough; export it again from a browser "
              "signed in to the site and try again.");
}

TEST(YtDlpAdviceTest, CookiesThatCouldNotBeReadAreToldAsSuch)
{
    struct Case {
        const char* Line;
        CookieSource Cookies;
        QString Advice;
    };
    const QString chrome = "The cookies of Chrome could not be read: under Options, choose the browser you are "
                           "signed in with.";
    const QString file = "The cookies file my cookies.txt could not be read: export it again from a browser, as a "
                         "Netscape cookies.txt.";
    const std::vector<Case> cases = {
        {R"(ERROR: could not find chrome cookies database in "/home/me/.config/google-chrome")", BrowserCookies("chrome"),
         chrome},
        {"FileNotFoundError: could not find firefox cookies database in /home/me/.mozilla/firefox", Firefox,
         "The cookies of Firefox could not be read: under Options, choose the browser you are signed in with."},
        {"ERROR: Cookies file must be Netscape formatted, not JSON. See  https://github.com/yt-dlp/yt-dlp/wiki/"
         "FAQ#how-do-i-pass-cookies-to-yt-dlp",
         File, file},
        {"http.cookiejar.LoadError: '/tmp/clipora-x/cookies.txt' does not look like a Netscape format cookies file",
         File, file},
        {"ERROR: invalid Netscape format cookies file", File, file},
        // Without cookies chosen, none were read.
        {"ERROR: could not find chrome cookies database in \"/x\"", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(YtDlpAdvice(c.Line, c.Cookies), c.Advice);
    }
    EXPECT_EQ(UnreadableCookiesAdvice({}), "");
}

TEST(YtDlpAdviceTest, ANewerYtDlpForWhatAnOldOneReadsWrongAndNothingForTheRest)
{
    struct Case {
        QString Line;
        QString Advice;
    };
    const std::vector<Case> cases = {
        {"ERROR: [youtube] abc: Requested format is not available. Use --list-formats for a list of available formats",
         CurrentYtDlpAdvice},
        {"ERROR: [youtube] abc: Unable to extract uploader id; please report this issue", CurrentYtDlpAdvice},
        {"ERROR: [generic] Unsupported URL: http://x/", ""},
        {"ERROR: [youtube] abc: Video unavailable", ""},
        {"ERROR: [youtube] abc: Video unavailable. This video is private", ""},
        {"ERROR: [youtube] abc: The uploader has not made this video available in your country", ""},
        {"WARNING: [youtube] Falling back to generic n function search", ""},
        // The table's words as yt-dlp writes them, not in other letter cases.
        {"ERROR: unable to extract", ""},
        {"ERROR: SIGN IN TO CONFIRM", ""},
        {"", ""},
    };
    for (const CookieSource& cookies : {CookieSource{}, Firefox, File}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Line.toStdString() + " with " + testing::PrintToString(cookies));
            EXPECT_EQ(YtDlpAdvice(c.Line, cookies), c.Advice);
        }
    }
    EXPECT_TRUE(CurrentYtDlpAdvice.startsWith("This site now needs a current yt-dlp: "));
}

}  // namespace
}  // namespace clipora
