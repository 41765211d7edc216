// A playlist's music group on its own: its folder made or found again, its playlist file rewritten
// with the row's entries in their order and what it listed before and is still there, and written
// even once the row that asked has gone.
#include "row/MusicGroup.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace clipora {
namespace {

using namespace std::chrono_literals;

class MusicGroupTest : public ::testing::Test {
protected:
    std::shared_ptr<MusicGroup> Made(const QString& title)
    {
        std::shared_ptr<MusicGroup> group;
        bool answered = false;
        VolumeTicket ticket;
        MusicGroup::Make(
            Door, 3s, Music.path(), title, ticket,
            [&](std::shared_ptr<MusicGroup> made) {
                group = std::move(made);
                answered = true;
            },
            [&] { ADD_FAILURE() << "the music folder did not answer"; });
        EXPECT_TRUE(test::RunUntil([&] { return answered; }));
        return group;
    }

    QString Written(MusicGroup& group, const QStringList& names)
    {
        std::optional<QString> told;
        VolumeTicket ticket;
        group.EntryConverted(names, ticket, [&](const QString& line) { told = line; });
        EXPECT_TRUE(test::RunUntil([&] { return told.has_value(); }));
        return told.value_or("no answer");
    }

    QTemporaryDir Music;
    std::shared_ptr<VolumeDoor> Door = std::make_shared<VolumeDoor>();
};

// A playlist converted again adds to its group: what its playlist file listed before stays listed
// after this row's entries while its file is there, and a name whose file is gone is dropped.
TEST_F(MusicGroupTest, ThePlaylistListsThisRowsEntriesThenWhatItListedBeforeAndIsStillThere)
{
    const std::shared_ptr<MusicGroup> first = Made("Lectures");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Folder(), Music.path() + "/Lectures");
    for (const char* name : {"one.mp3", "two.mp3", "three.mp3"})
        test::WriteTestFile(first->Folder() + "/" + name);
    EXPECT_EQ(Written(*first, {"one.mp3", "two.mp3", "three.mp3"}), QString());
    const QString playlist = first->Folder() + "/Lectures.m3u";
    EXPECT_EQ(test::ReadAll(playlist), "one.mp3\r\ntwo.mp3\r\nthree.mp3\r\n");

    ASSERT_TRUE(QFile::remove(first->Folder() + "/two.mp3"));
    test::WriteTestFile(first->Folder() + "/four.mp3");
    const std::shared_ptr<MusicGroup> again = Made("Lectures");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Folder(), first->Folder());
    EXPECT_EQ(Written(*again, {"four.mp3"}), QString());
    EXPECT_EQ(test::ReadAll(playlist), "four.mp3\r\none.mp3\r\nthree.mp3\r\n");
}

TEST_F(MusicGroupTest, APlaylistThatCannotBeWrittenSaysWhyAndAFolderThatCannotBeMadeIsNoGroup)
{
    const std::shared_ptr<MusicGroup> group = Made("Course");
    ASSERT_TRUE(group);
    ASSERT_TRUE(QDir().mkpath(group->Folder() + "/Course.m3u"));
    EXPECT_TRUE(Written(*group, {"one.mp3"}).startsWith("The playlist file cannot be written: "));

    // A file where the group's folder would be.
    test::WriteTestFile(Music.path() + "/Taken");
    EXPECT_EQ(Made("Taken"), nullptr);
}

TEST_F(MusicGroupTest, ThePlaylistIsWrittenEvenOnceItsAskerHasGone)
{
    const std::shared_ptr<MusicGroup> group = Made("Podcast");
    ASSERT_TRUE(group);
    {
        VolumeTicket ticket;
        group->EntryConverted({"one.mp3"}, ticket, [](const QString&) { ADD_FAILURE() << "told"; });
    }
    ASSERT_TRUE(Door->Settle(10s));
    EXPECT_EQ(test::ReadAll(group->Folder() + "/Podcast.m3u"), "one.mp3\r\n");
}

}  // namespace
}  // namespace clipora
