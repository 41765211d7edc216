// The Convert click's verdict over what the volumes said of its paths: the refusals in the order
// the user is told about them, a refusal as soon as every check before it has its answer, a wait
// while one of those has none, and a volume that did not answer ending the click only where its
// answer was needed first.
#include "app/ConvertRefusal.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

using Kind = ConvertVerdict::Kind;
// Awaited stands for an answer still to come, Stalled for a volume that will give none. The judge
// treats them differently: the first gives Waiting, the second ends the click with Stalled.
constexpr PathAnswer Awaited = PathAnswer::Awaited;
constexpr PathAnswer There = PathAnswer::There;
constexpr PathAnswer Missing = PathAnswer::Missing;
constexpr PathAnswer Stalled = PathAnswer::Stalled;

// It has no slash at its end, so the rows add "/watch?v=" themselves. The row in capitals shows
// that a page is matched against it without regard to letter case.
const QString Site = QStringLiteral("https://www.youtube.com");

// A click on local files. Pages still holds one empty entry, as an unused input would; the
// accepted row shows that it is not judged.
ConvertChoice Files(const QStringList& files, const QString& folder)
{
    ConvertChoice choice;
    choice.LocalFiles = true;
    choice.Files = files;
    choice.Pages = {QString()};
    choice.Folder = folder;
    choice.Site = Site;
    return choice;
}

// The mirror of Files: here the one empty file name is the unused input. It gets no slot among the
// answers, so the page rows give an empty answer list.
ConvertChoice Pages(const QStringList& pages, const QString& folder)
{
    ConvertChoice choice;
    choice.WebPages = true;
    choice.Files = {QString()};
    choice.Pages = pages;
    choice.Folder = folder;
    choice.Site = Site;
    return choice;
}

// FileAnswers runs parallel to Choice.Files, one answer for each file by index, and is empty for
// pages. Refusal is the exact text shown to the user, empty for the other verdicts.
struct VerdictCase {
    const char* What;
    ConvertChoice Choice;
    QList<PathAnswer> FileAnswers;
    PathAnswer FolderAnswer;
    Kind Verdict;
    QString Refusal;
};

// The order under test is the files one by one, each for being empty and then for being there, and
// after them the folder. With the answers Stalled and Missing the verdict is Stalled: the second
// file is known to be missing, but the first one's answer was needed before it.
TEST(ConvertRefusalTest, TheFirstCheckThatIsNotPassedDecidesOnceEveryCheckBeforeItHasItsAnswer)
{
    const QString page = Site + "/watch?v=abcdefghijk";
    const std::vector<VerdictCase> cases = {
        {"every path there", Files({"/v/a.mp4", "/v/b.mp4"}, "/out"), {There, There}, There, Kind::Accepted, ""},
        {"a first empty file needs no volume", Files({"", "/v/b.mp4"}, "/out"), {Awaited, Awaited}, Awaited,
         Kind::Refused, "Please input the Local Video File."},
        {"an empty file after one not yet answered", Files({"/v/a.mp4", ""}, "/out"), {Awaited, Awaited}, Awaited,
         Kind::Waiting, ""},
        {"an empty file after one that is there", Files({"/v/a.mp4", ""}, "/out"), {There, Awaited}, Awaited,
         Kind::Refused, "Please input the Local Video File."},
        {"a missing file before an empty one", Files({"/v/a.mp4", ""}, "/out"), {Missing, Awaited}, Awaited,
         Kind::Refused, "Local Video File \"/v/a.mp4\" not exists."},
        {"a missing second file while the folder is not answered yet", Files({"/v/a.mp4", "/v/b.mp4"}, "/out"),
         {There, Missing}, Awaited, Kind::Refused, "Local Video File \"/v/b.mp4\" not exists."},
        {"the first file's volume does not answer, the second is missing", Files({"/s/a.mp4", "/v/b.mp4"}, "/out"),
         {Stalled, Missing}, There, Kind::Stalled, ""},
        {"a missing file before an output folder that does not answer", Files({"/v/a.mp4"}, "/s"), {Missing}, Stalled,
         Kind::Refused, "Local Video File \"/v/a.mp4\" not exists."},
        {"the files there, the folder's volume does not answer", Files({"/v/a.mp4"}, "/s"), {There}, Stalled,
         Kind::Stalled, ""},
        {"the files there, the folder missing", Files({"/v/a.mp4"}, "/nonexistent"), {There}, Missing, Kind::Refused,
         "Output folder \"/nonexistent\" not exists."},
        {"the files there, no folder", Files({"/v/a.mp4"}, ""), {There}, Awaited, Kind::Refused,
         "Please input the output folder."},
        {"no folder while a file is not answered yet", Files({"/v/a.mp4"}, ""), {Awaited}, Awaited, Kind::Waiting, ""},
        {"a page", Pages({page}, "/out"), {}, There, Kind::Accepted, ""},
        {"a page of another site needs no volume", Pages({page, "https://vimeo.com/1"}, "/out"), {}, Awaited,
         Kind::Refused, "Please input the Youtube Web Page."},
        {"only the watch prefix", Pages({Site + "/watch?v="}, "/out"), {}, Awaited, Kind::Refused,
         "Please input the Youtube Web Page."},
        {"a page in capitals", Pages({"HTTPS://WWW.YOUTUBE.COM/watch?v=x"}, "/out"), {}, There, Kind::Accepted, ""},
        {"pages, no folder", Pages({page}, ""), {}, Awaited, Kind::Refused, "Please input the output folder."},
        {"pages, the folder not answered yet", Pages({page}, "/out"), {}, Awaited, Kind::Waiting, ""},
        {"pages, the folder's volume does not answer", Pages({page}, "/s"), {}, Stalled, Kind::Stalled, ""},
    };
    // Each row starts from the answers a new click would have and then gets its own in their
    // place, so the judge sees a state that a click can reach.
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.What);
        PathAnswers answers = AwaitedAnswers(c.Choice);
        // Checked before the list is replaced: a row with too few or too many answers would no
        // longer line up with its files, and its verdict would mean nothing.
        ASSERT_EQ(answers.Files.size(), c.FileAnswers.size());
        answers.Files = c.FileAnswers;
        answers.Folder = c.FolderAnswer;
        const ConvertVerdict verdict = JudgeConvert(c.Choice, answers);
        EXPECT_EQ(verdict.What, c.Verdict);
        // Compared for the accepted, waiting and stalled rows too, where a leftover text would be
        // an error.
        EXPECT_EQ(verdict.Refusal, c.Refusal);
    }
}

TEST(ConvertRefusalTest, AClickStartsWithEveryFileAndTheFolderAwaited)
{
    // The empty second name needs no volume but still has its slot, which keeps the index of a
    // file and that of its answer the same.
    const PathAnswers files = AwaitedAnswers(Files({"/v/a.mp4", "", "/v/c.mp4"}, "/out"));
    EXPECT_EQ(files.Files, (QList<PathAnswer>{Awaited, Awaited, Awaited}));
    EXPECT_EQ(files.Folder, Awaited);
    // Pages ask no file.
    EXPECT_TRUE(AwaitedAnswers(Pages({Site + "/watch?v=x"}, "/out")).Files.isEmpty());
    // With nothing answered, a file that has a name cannot be passed yet, so the verdict is to
    // wait and not to refuse.
    EXPECT_EQ(JudgeConvert(Files({"/v/a.mp4"}, "/out"), AwaitedAnswers(Files({"/v/a.mp4"}, "/out"))).What,
              Kind::Waiting);
}

}  // namespace
}  // namespace clipora
