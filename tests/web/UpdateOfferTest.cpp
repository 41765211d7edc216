// When the offer is made, when our own copies are refreshed without it, and its words.
#include "tools/UpdateOffer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

const QDateTime Now(QDate(2026, 6, 1), QTime(12, 0));
const QDate Fresh = Now.date().addDays(-10);
const QDate Stale = Now.date().addDays(-91);

TEST(UpdateOfferTest, TheStepForEachSituation)
{
    struct Case {
        const char* What;
        ToolOrigin Origin;
        std::optional<QDate> Release;
        bool Remembered;
        bool Asked;
        std::optional<QDateTime> OwnChecked;
        ToolUpdateStep Expected;
    };
    const std::optional<QDateTime> checkedRecently = Now.addDays(-6);
    const std::optional<QDateTime> checkedLongAgo = Now.addDays(-8);
    const std::vector<Case> cases = {
        {"none found", ToolOrigin::None, std::nullopt, false, false, std::nullopt, ToolUpdateStep::Ask},
        {"none found, asked before", ToolOrigin::None, std::nullopt, false, true, std::nullopt, ToolUpdateStep::None},
        {"outdated on the path", ToolOrigin::SearchPath, Stale, false, false, std::nullopt, ToolUpdateStep::Ask},
        {"current on the path", ToolOrigin::SearchPath, Fresh, false, false, std::nullopt, ToolUpdateStep::None},
        {"dateless on the path", ToolOrigin::SearchPath, std::nullopt, false, false, std::nullopt, ToolUpdateStep::Ask},
        {"outdated next to the program", ToolOrigin::NextToProgram, Stale, false, false, std::nullopt, ToolUpdateStep::None},
        {"outdated next to the program, Yes remembered", ToolOrigin::NextToProgram, Stale, true, false, std::nullopt,
         ToolUpdateStep::None},
        {"none found, Yes remembered", ToolOrigin::None, std::nullopt, true, true, std::nullopt, ToolUpdateStep::Fetch},
        {"outdated on the path, Yes remembered", ToolOrigin::SearchPath, Stale, true, false, std::nullopt,
         ToolUpdateStep::Fetch},
        {"current on the path, Yes remembered", ToolOrigin::SearchPath, Fresh, true, false, std::nullopt,
         ToolUpdateStep::None},
        {"own copy checked 6 days ago", ToolOrigin::OwnCopy, Fresh, true, false, checkedRecently, ToolUpdateStep::None},
        {"own copy checked 8 days ago", ToolOrigin::OwnCopy, Fresh, true, false, checkedLongAgo, ToolUpdateStep::Fetch},
        {"own copy outdated, not remembered", ToolOrigin::OwnCopy, Stale, false, false, checkedRecently,
         ToolUpdateStep::Ask},
        {"own copy current, not remembered", ToolOrigin::OwnCopy, Fresh, false, false, checkedLongAgo,
         ToolUpdateStep::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ToolUpdateSituation situation;
        situation.YtDlp = {c.Origin == ToolOrigin::None ? QString() : QString("/x/yt-dlp"), c.Origin};
        situation.Release = c.Release;
        situation.UpdateRemembered = c.Remembered;
        situation.AskedThisRun = c.Asked;
        situation.OwnCopyChecked = c.OwnChecked;
        situation.Now = Now;
        EXPECT_EQ(DecideToolUpdate(situation), c.Expected);
    }
}

TEST(UpdateOfferTest, DenoComesAlongWhenThereIsNoneOrOursIsDue)
{
    EXPECT_TRUE(DenoWanted({}, std::nullopt, Now));
    EXPECT_FALSE(DenoWanted({"/usr/bin/deno", ToolOrigin::SearchPath}, std::nullopt, Now));
    EXPECT_FALSE(DenoWanted({"/app/deno", ToolOrigin::NextToProgram}, std::nullopt, Now));
    EXPECT_FALSE(DenoWanted({"/own/deno", ToolOrigin::OwnCopy}, Now.addDays(-6), Now));
    EXPECT_TRUE(DenoWanted({"/own/deno", ToolOrigin::OwnCopy}, Now.addDays(-8), Now));
}

TEST(UpdateOfferTest, LastCheckedIsTheCopysTime)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("yt-dlp");
    EXPECT_FALSE(LastChecked(path).has_value());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QDateTime then(QDate(2020, 1, 2), QTime(3, 4, 5));
    ASSERT_TRUE(file.setFileTime(then, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(LastChecked(path), then);
}

TEST(UpdateOfferTest, TheWordsOfTheQuestion)
{
    EXPECT_EQ(UpdateOfferText(true, QDate(2023, 3, 4), false),
              "The yt-dlp on this computer is from 2023-03-04. Video sites change often, and an old yt-dlp usually "
              "fails. Download the current yt-dlp and deno from their publishers now (about 45 MB)?");
    EXPECT_EQ(UpdateOfferText(false, std::nullopt, false),
              "Clipora needs yt-dlp to read this page. Download the current yt-dlp and deno from their publishers "
              "now (about 45 MB)?");
    EXPECT_EQ(UpdateOfferText(true, QDate(2023, 3, 4), true),
              "The yt-dlp on this computer is from 2023-03-04. Video sites change often, and an old yt-dlp usually "
              "fails. Download the current yt-dlp from its publisher now?");
    EXPECT_EQ(UpdateOfferText(false, std::nullopt, true),
              "Clipora needs yt-dlp to read this page. Download the current yt-dlp from its publisher now?");
    EXPECT_EQ(UpdateOfferText(true, std::nullopt, false),
              "The yt-dlp on this computer does not tell how old it is. Video sites change often, and an old yt-dlp "
              "usually fails. Download the current yt-dlp and deno from their publishers now (about 45 MB)?");
}

}  // namespace
}  // namespace clipora
