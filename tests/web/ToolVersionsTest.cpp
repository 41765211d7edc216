// What yt-dlp and deno say about themselves, read the way the offer and the command need it.
#include "ytdlp/ToolVersions.h"

#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

TEST(ToolVersionsTest, TheReleaseDateOfAYtDlpVersion)
{
    struct Case {
        QString Output;
        std::optional<QDate> Expected;
    };
    const std::vector<Case> cases = {
        {"2023.03.04\n", QDate(2023, 3, 4)},
        {"2025.11.12.232912\n", QDate(2025, 11, 12)},       // a nightly build
        {"2026.12.01-dev (patched)\n", QDate(2026, 12, 1)},
        {"\n  2024.1.9\r\n", QDate(2024, 1, 9)},
        {"2023.02.30\n", std::nullopt},                      // no such day
        {"20230304\n", std::nullopt},
        {"2023.03.045\n", std::nullopt},
        {"version 2023.03.04\n", std::nullopt},
        {"", std::nullopt},
        {"Traceback (most recent call last):\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Output.toStdString());
        EXPECT_EQ(YtDlpReleaseDate(c.Output), c.Expected);
    }
}

TEST(ToolVersionsTest, WhichYtDlpVersionIsTheOlder)
{
    struct Case {
        QString Offered;
        QString Current;
        bool Older;
    };
    const std::vector<Case> cases = {
        {"2023.03.04", "2026.12.01", true},
        {"2026.12.01", "2023.03.04", false},
        {"2026.12.01", "2026.12.01", false},
        {"2025.11.9", "2025.11.12", true},              // numbers, not text
        {"2025.12.31", "2026.01.01", true},
        {"2025.11.12", "2025.11.12.232912", true},      // the nightly build of the same day is newer
        {"2025.11.12.232912", "2025.11.12", false},
        {"2025.11.12.1", "2025.11.12.232912", true},
        {"2026.12.01\n", "\n2026.12.02 (patched)\n", true},
        {"", "2026.12.01", false},                       // nothing to compare: not older
        {"2023.03.04", "", false},
        {"2023.03.04", "Traceback (most recent call last):", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Offered + " | " + c.Current).toStdString());
        EXPECT_EQ(IsOlderYtDlp(c.Offered, c.Current), c.Older);
    }
}

TEST(ToolVersionsTest, OlderThanNinetyDaysIsStale)
{
    const QDate today(2026, 6, 1);
    EXPECT_FALSE(IsStaleRelease(today, today));
    EXPECT_FALSE(IsStaleRelease(today.addDays(-90), today));
    EXPECT_TRUE(IsStaleRelease(today.addDays(-91), today));
    EXPECT_TRUE(IsStaleRelease(QDate(2023, 3, 4), today));
    // A clock behind the release is no reason to fetch.
    EXPECT_FALSE(IsStaleRelease(today.addDays(30), today));
}

TEST(ToolVersionsTest, OnlyAHelpThatListsTheOptionTakesAJavaScriptRuntime)
{
    struct Case {
        QString Help;
        bool Expected;
    };
    const std::vector<Case> cases = {
        {"  General Options:\n    --js-runtimes RUNTIME[:PATH]    Additional JavaScript runtime\n", true},
        {"    --js-runtimes=RUNTIME\n", true},
        {"--js-runtimes\n", true},
        {"    --no-js-runtimes                Clear JavaScript runtimes\n", false},
        {"    --js-runtimes-extra X\n", false},
        {"    --remote-components COMPONENT\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Help.toStdString());
        EXPECT_EQ(KnowsJsRuntimes(c.Help), c.Expected);
    }
}

TEST(ToolVersionsTest, TheNumberOfADenoVersion)
{
    EXPECT_EQ(DenoVersionOf("deno 2.9.6 (stable, release, x86_64-unknown-linux-gnu)\nv8 14.0\ntypescript 5.9\n"), "2.9.6");
    EXPECT_EQ(DenoVersionOf("deno 2.10.0-rc.1\n"), "2.10.0-rc.1");
    EXPECT_EQ(DenoVersionOf("deno 2.9.6"), "2.9.6");
    EXPECT_EQ(DenoVersionOf("v8 14.0\ndeno 2.9.6\n"), "");
    EXPECT_EQ(DenoVersionOf("deno version 2\n"), "");
    EXPECT_EQ(DenoVersionOf(""), "");
}

TEST(ToolVersionsTest, TheFirstLineForTheLogHasNoControlCharacters)
{
    EXPECT_EQ(FirstLineOf("\n\r\n \x1b[1m2026.12.01\x1b[0m \nsecond\n"), "[1m2026.12.01[0m");
    EXPECT_EQ(FirstLineOf("\n\n"), "");
}

}  // namespace
}  // namespace clipora
