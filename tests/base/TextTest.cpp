/*
 * Pins the edge cases of small text helpers that count positions from 1, clip ranges to the text
 * and leave characters beyond ASCII alone.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

namespace clipora {
namespace {

TEST(TextTest, PosFromCountsFromOneAndShiftsByTheStart)
{
    struct Case {
        const char* Needle;
        const char* Text;
        int Start;
        int Expected;
    };
    // From 3, "abcb" is searched as "cb": b is at 2 there, and adding Start - 1 gives 4.
    const Case cases[] = {
        {"b", "abcb", 1, 2},     {"b", "abcb", 3, 4},   {"b", "abcb", 5, 0},  {"", "abc", 1, 0},
        {"a", "", 1, 0},         {"x", "abc", 1, 0},    {"c", "abc", 3, 3},   {"bc", "abc", 2, 2},
        // Below 1 the whole text is searched but the shift still applies.
        {"b", "abcb", 0, 1},     {"b", "abcb", -2, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosFrom(c.Needle, c.Text, c.Start), c.Expected) << c.Needle << " in " << c.Text << " from " << c.Start;
}

TEST(TextTest, TrimRemovesControlCharactersAndBlanksAtBothEndsOnly)
{
    // The zero is appended as a QChar because a C string would end at it.
    EXPECT_EQ(TrimControls(QString("\x01\t a b \r\n") + QChar(0)), "a b");
    EXPECT_EQ(TrimControls(" \x1f "), "");
    // 0xA0 (no-break space) is above 32 and stays.
    EXPECT_EQ(TrimControls(QString(QChar(0xA0)) + "x"), QString(QChar(0xA0)) + "x");
}

TEST(TextTest, LowerCasingTouchesOnlyAsciiLetters)
{
    EXPECT_EQ(AsciiLower("HTTPS://WWW.ÄÖÜ.COM/Watch"), "https://www.ÄÖÜ.com/watch");
}

TEST(TextTest, CopyClipsToTheText)
{
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Copy("abcdef", 5, 10), "ef");
    EXPECT_EQ(Copy("abcdef", 7, 1), "");
    // Position 0 lies before the text and uses up one of the two characters.
    EXPECT_EQ(Copy("abcdef", 0, 2), "a");
    EXPECT_EQ(Copy("abcdef", 2, 0), "");
}

}  // namespace
}  // namespace clipora
