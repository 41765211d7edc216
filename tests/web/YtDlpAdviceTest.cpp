// The advice added before "Can't read Youtube video information." for the errors a person can
// do something about: one case per row of the table, and lines that get none.
#include "ytdlp/YtDlpAdvice.h"

#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

TEST(YtDlpAdviceTest, EachRowOfTheTable)
{
    struct Case {
        QString Line;
        QString Advice;
    };
    const std::vector<Case> cases = {
        {"ERROR: [youtube] dQw4w9WgXcQ: Sign in to confirm you\u2019re not a bot. Use --cookies-from-browser or "
         "--cookies for the authentication.",
         SignInAdvice},
        {"ERROR: [youtube] abc: Sign in to confirm your age. This video may be inappropriate for some users.",
         SignInAdvice},
        {"ERROR: [vimeo] 123: This video is private. Use --cookies for the authentication.", SignInAdvice},
        {"ERROR: [youtube] abc: Requested format is not available. Use --list-formats for a list of available formats",
         CurrentYtDlpAdvice},
        {"ERROR: [youtube] abc: Unable to extract uploader id; please report this issue", CurrentYtDlpAdvice},
        {"ERROR: [generic] Unsupported URL: http://x/", ""},
        {"ERROR: [youtube] abc: Video unavailable", ""},
        // The table's words as yt-dlp writes them, not in other letter cases.
        {"ERROR: unable to extract", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        EXPECT_EQ(YtDlpAdvice(c.Line), c.Advice);
    }
}

TEST(YtDlpAdviceTest, TheAdviceLinesSayWhatToDo)
{
    EXPECT_TRUE(CurrentYtDlpAdvice.startsWith("This site now needs a current yt-dlp: "));
    EXPECT_EQ(SignInAdvice,
              "This video needs a signed-in browser; yt-dlp's --cookies-from-browser is not supported here.");
}

}  // namespace
}  // namespace clipora
