// When a watch-page job asks its yt-dlp about itself: every question starts a Python program, and a
// yt-dlp that is the fake converter of other tests would run its plan for it.
#include "tools/ToolSurvey.h"

#include <gtest/gtest.h>

namespace clipora {
namespace {

TEST(ToolSurveyTest, YtDlpIsAskedOnlyWhenItsReleaseOrItsRuntimeOptionMatters)
{
    const FoundTool none;
    const FoundTool next{"/app/yt-dlp", ToolOrigin::NextToProgram};
    const FoundTool own{"/data/Clipora/yt-dlp", ToolOrigin::OwnCopy};
    const FoundTool path{"/usr/bin/yt-dlp", ToolOrigin::SearchPath};
    const FoundTool deno{"/usr/bin/deno", ToolOrigin::SearchPath};
    struct Case {
        const char* Name;
        FoundTool YtDlp;
        FoundTool Deno;
        bool CanFetch;
        bool Expected;
    };
    const Case cases[] = {
        {"no yt-dlp", none, deno, true, false},
        {"the user's own choice, no deno", next, none, true, false},
        {"the user's own choice, with a deno", next, deno, true, true},
        {"on the path, a fetch possible", path, none, true, true},
        {"our copy, a fetch possible", own, none, true, true},
        {"on the path, nowhere to fetch to, no deno", path, none, false, false},
        {"on the path, nowhere to fetch to, with a deno", path, deno, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FactsNeeded(c.YtDlp, c.Deno, c.CanFetch), c.Expected) << c.Name;
}

}  // namespace
}  // namespace clipora
