/*
 * Checks that a Windows-style filter text, split into descriptions and patterns, selects the same
 * names in two ways: by direct matching and through the filter texts handed to Qt's file dialog.
 * The two helpers imitate the Qt side: one takes the patterns out of a filter text, the other
 * matches a name against them with case respected. The table cases send each name down both paths
 * and expect the same answer.
 */
#include "app/DialogFilter.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <ostream>

namespace clipora {
namespace {

// How QFileDialog (Qt 6.4, qt_clean_filter_list) takes the patterns out of a filter text: the
// last parenthesised group that ends the text, split at spaces.
QStringList PatternsQtTakes(const QString& filterText)
{
    // The greedy first group pushes the match to the last opening parenthesis, and the second
    // group admits no parentheses. From "AVI videos (*.avi) (*.[aA][vV][iI])" it therefore takes
    // "*.[aA][vV][iI]".
    static const QRegularExpression qtFilter(QStringLiteral(
        "^(.*)\\(([a-zA-Z0-9_.,*? +;#\\-\\[\\]@\\{\\}/!<>\\$%&=^~:\\|]*)\\)$"));
    const QRegularExpressionMatch match = qtFilter.match(filterText);
    return (match.hasMatch() ? match.captured(2) : filterText).split(u' ', Qt::SkipEmptyParts);
}

// What the dialog's file model does with such a pattern when names compare case-sensitively.
bool QtShows(const QString& fileName, const QStringList& qtPatterns)
{
    for (const QString& pattern : qtPatterns) {
        // The resulting expression is anchored at both ends, so "*.avi" does not match
        // "clip.avi.txt".
        const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern));
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(expression.isValid()) << pattern.toStdString();
        if (expression.match(fileName).hasMatch())
            return true;
    }
    return false;
}

TEST(DialogFilter, ParsesTheEightPairsInOrder)
{
    const QList<DialogFilterEntry> entries = ParseDialogFilter(OpenDialogFilter);
    // The last pattern of the first and of the Flash entry is "*swf", without a dot, although the
    // Flash description says "*.swf". Patterns come from the pattern part, not from the
    // description.
    const QList<DialogFilterEntry> expected = {
        {"All support videos", {"*.avi", "*.rm", "*.mp4", "*.wmv", "*.mov", "*.flv", "*swf"}},
        {"AVI videos (*.avi)", {"*.avi"}},
        {"WMV videos (*.wmv)", {"*.wmv"}},
        {"RM videos (*.rm)", {"*.rm"}},
        {"MP4 videos (*.mp4)", {"*.mp4"}},
        {"MOV videos (*.mov)", {"*.mov"}},
        {"Flash videos(*.flv,*.swf)", {"*.flv", "*swf"}},
        {"All files (*.*)", {"*.*"}},
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].Description, expected[i].Description) << i;
        EXPECT_EQ(entries[i].Patterns, expected[i].Patterns) << i;
    }
}

TEST(DialogFilter, DropsADescriptionWithoutPatternsAndEmptyPatterns)
{
    // Splitting at "|" gives "Texts", "*.txt;;*.log" and "Dangling". The empty piece between the
    // two semicolons is dropped, and so is "Dangling", which has no pattern part after it.
    const QList<DialogFilterEntry> entries = ParseDialogFilter("Texts|*.txt;;*.log|Dangling");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].Description, "Texts");
    EXPECT_EQ(entries[0].Patterns, QStringList({"*.txt", "*.log"}));
}

TEST(DialogFilter, QtFilterTextsKeepDescriptionsAndOrder)
{
    const QList<DialogFilterEntry> entries = ParseDialogFilter(OpenDialogFilter);
    const QStringList filters = QtNameFilters(entries);
    ASSERT_EQ(filters.size(), entries.size());
    // Each letter becomes a class of both its cases, while the digit 4 stays as it is. This makes
    // a case-sensitive file model ignore case.
    EXPECT_EQ(filters[0],
              "All support videos (*.[aA][vV][iI] *.[rR][mM] *.[mM][pP]4 *.[wW][mM][vV] "
              "*.[mM][oO][vV] *.[fF][lL][vV] *[sS][wW][fF])");
    EXPECT_EQ(filters[1], "AVI videos (*.avi) (*.[aA][vV][iI])");
    EXPECT_EQ(filters[6], "Flash videos(*.flv,*.swf) (*.[fF][lL][vV] *[sS][wW][fF])");
    // "*.*" is widened to "*", since Qt would otherwise demand a dot and hide names like "noext".
    EXPECT_EQ(filters[7], "All files (*.*) (*)");
    for (qsizetype i = 0; i < filters.size(); ++i)
        EXPECT_TRUE(filters[i].startsWith(entries[i].Description + " (")) << filters[i].toStdString();
}

TEST(DialogFilter, QtTakesTheWidenedPatternsNotTheDescriptionOnes)
{
    const QList<DialogFilterEntry> entries = ParseDialogFilter(OpenDialogFilter);
    const QStringList filters = QtNameFilters(entries);
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const QStringList taken = PatternsQtTakes(filters[i]);
        // The Flash description holds "*.flv,*.swf", so a comma in a taken pattern would show that
        // Qt had picked the wrong group.
        EXPECT_EQ(taken.size(), entries[i].Patterns.size()) << filters[i].toStdString();
        for (const QString& pattern : taken)
            EXPECT_FALSE(pattern.contains(u',') || pattern.contains(u'(')) << filters[i].toStdString();
    }
}

struct MatchCase {
    int Entry;              // index in the open dialog's filter
    const char* FileName;
    bool Expected;
};

// A failing row names itself instead of printing its bytes.
void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << "entry " << c.Entry << ", \"" << c.FileName << '"';
}

class DialogPatternMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(DialogPatternMatch, MatchesLikeWindowsAndAsQtSeesIt)
{
    const MatchCase& c = GetParam();
    const QList<DialogFilterEntry> entries = ParseDialogFilter(OpenDialogFilter);
    const QString fileName = QString::fromUtf8(c.FileName);
    // The direct matcher gets the plain patterns; the check below uses the widened ones.
    EXPECT_EQ(MatchesDialogPatterns(fileName, entries[c.Entry].Patterns), c.Expected);
    const QString qtFilter = QtNameFilters(entries)[c.Entry];
    EXPECT_EQ(QtShows(fileName, PatternsQtTakes(qtFilter)), c.Expected) << qtFilter.toStdString();
}

// The first number picks the entry. "movieswf" matches entry 6 because "*swf" asks for no dot, and
// "a.rmvb" fails entry 0 because "*.rm" must cover the whole name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogPatternMatch,
    testing::Values(
        MatchCase{1, "CLIP.AVI", true}, MatchCase{1, "clip.Avi", true}, MatchCase{1, "clip.avi", true},
        MatchCase{1, "clipavi", false}, MatchCase{1, "clip.avi.txt", false}, MatchCase{1, "clip.wmv", false},
        MatchCase{6, "movie.swf", true}, MatchCase{6, "movieswf", true}, MatchCase{6, "MOVIE.SWF", true},
        MatchCase{6, "clip.FLV", true}, MatchCase{6, "clip.flv2", false}, MatchCase{6, "movie.swf.part", false},
        MatchCase{0, "a.MP4", true}, MatchCase{0, "a.Mov", true}, MatchCase{0, "a.rm", true},
        MatchCase{0, "a.mpg", false}, MatchCase{0, "a.rmvb", false},
        MatchCase{4, "x.mp4", true}, MatchCase{4, "x.mp3", false},
        MatchCase{7, "noext", true}, MatchCase{7, "a.b", true}, MatchCase{7, ".hidden", true},
        MatchCase{7, "Übersicht.txt", true}));

TEST(DialogFilter, BracketsInAPatternArePlainCharacters)
{
    EXPECT_TRUE(MatchesDialogPatterns("Take [1].AVI", {"*[1].avi"}));
    // Read as a character class, "[1]" would match the bare 1 here.
    EXPECT_FALSE(MatchesDialogPatterns("Take 1.avi", {"*[1].avi"}));
    EXPECT_TRUE(MatchesDialogPatterns("a]b", {"a]b"}));
}

TEST(DialogFilter, ARunOfStarsIsOneStar)
{
    const QString stars(60, u'*');
    // The stars match nothing between "[AB" and "]", and the final star takes "Z.txt". Brackets
    // around stars don't make them literal.
    EXPECT_TRUE(MatchesDialogPatterns("[AB]Z.txt", {"[ab" + stars + "]*"}));
    EXPECT_TRUE(MatchesDialogPatterns("clip.avi", {stars + ".avi"}));
    // A miss is the costly case: a backtracking matcher that treated 60 stars separately would try
    // a vast number of splits.
    EXPECT_FALSE(MatchesDialogPatterns("clip.mp4", {stars + ".avi"}));
    EXPECT_EQ(QtNameFilters({{"Runs", {"a**b"}}}), QStringList{"Runs ([aA]*[bB])"});
}

TEST(DialogFilter, OnlyAsciiLettersIgnoreCase)
{
    EXPECT_TRUE(MatchesDialogPatterns("FILM.ÄVI", {"*.ÄVI"}));
    // The star covers "film", so the result hangs on "ä" against "Ä", which are not folded.
    EXPECT_FALSE(MatchesDialogPatterns("film.ävi", {"*.ÄVI"}));
}

}  // namespace
}  // namespace clipora
