// The record gate on its own: which files pass through it, what the record says of them, how a
// folder's record is keyed, and a record written even once its asker has gone.
#include "row/RecordGate.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace clipora {
namespace {

using namespace std::chrono_literals;

class RecordGateTest : public ::testing::Test {
protected:
    RowFile Page(const QString& address, bool entry = false) const
    {
        RowFile file;
        file.Input = address;
        if (entry)
            file.Entry = ListedEntry{address, "id-" + address.section('/', -1), "Entry"};
        file.Folder = Output.path();
        return file;
    }

    // What the gate decides of `file`, waiting for the answer.
    FileStart Decided(const RowFile& file)
    {
        std::optional<FileStart> decided;
        VolumeTicket ticket;
        Gate.Decide(file, ticket, [&](const FileStart& start) { decided = start; });
        EXPECT_TRUE(test::RunUntil([&] { return decided.has_value(); }));
        return decided.value_or(FileStart{});
    }

    void Record(const RowFile& file, const QString& name)
    {
        std::optional<QString> told;
        VolumeTicket ticket;
        Gate.Record(file, QDir(file.Folder).filePath(name), "A title", ticket, [&](const QString& line) { told = line; });
        ASSERT_TRUE(test::RunUntil([&] { return told.has_value(); }));
        EXPECT_EQ(*told, QString());
    }

    QTemporaryDir Output;
    QTemporaryDir Records;
    std::shared_ptr<VolumeDoor> Door = std::make_shared<VolumeDoor>();
    RecordGate Gate{Door, 3s, Records.path() + "/"};
};

// One page typed alone, or a local file, is converted as asked, and only a page is recorded; a list's
// entry, or one of several pages, is converted when the record does not have it, or no longer has
// its file.
TEST_F(RecordGateTest, OnlyAPlaylistsEntriesAndSeveralPagesPassThroughTheGate)
{
    const RowFile alone = Page("https://site/v/1");
    const RowFile entry = Page("https://site/v/2", true);
    Gate.ForRow({true, false, false, false});
    Record(alone, "one.mp4");
    Record(entry, "two.mp4");
    test::WriteTestFile(Output.path() + "/one.mp4");
    test::WriteTestFile(Output.path() + "/two.mp4");

    struct Case {
        const char* What;
        RecordedRow Row;
        RowFile File;
        FileStart::Act Act;
        bool Record;
    };
    const std::vector<Case> cases = {
        {"a page typed alone, recorded before", {true, false, false, false}, alone, FileStart::Act::Convert, true},
        {"one of several pages, recorded", {true, true, false, false}, alone, FileStart::Act::Found, false},
        {"a list's entry, recorded", {true, false, false, false}, entry, FileStart::Act::Found, false},
        {"a list's entry as an MP3: only a recorded MP3 counts", {true, false, true, false}, entry,
         FileStart::Act::Convert, true},
        {"a local file", {false, true, false, false}, Page("/in/clip.avi"), FileStart::Act::Convert, false},
        {"a new entry", {true, false, false, false}, Page("https://site/v/3", true), FileStart::Act::Convert, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Gate.ForRow(c.Row);
        const FileStart start = Decided(c.File);
        EXPECT_EQ(start.What, c.Act);
        EXPECT_EQ(start.Record, c.Record);
        EXPECT_TRUE(start.Line.isEmpty()) << start.Line.toStdString();
    }

    // A file deleted since is converted again.
    ASSERT_TRUE(QFile::remove(Output.path() + "/two.mp4"));
    Gate.ForRow({true, false, false, false});
    EXPECT_EQ(Decided(entry).What, FileStart::Act::Convert);
}

// On FAT "VIDEO" and "video" are one folder: its record is keyed in one letter case, and a record
// made before in the folder's own spelling is still found.
TEST_F(RecordGateTest, AFolderOnFatHasOneRecordInAnyLetterCase)
{
    EXPECT_EQ(RecordGate::KeysOf("/media/u/PSP/VIDEO/", true), (QStringList{"/media/u/psp/video", "/media/u/PSP/VIDEO",
                                                                            "/media/u/PSP/VIDEO/"}));
    EXPECT_EQ(RecordGate::KeysOf("/home/u/Out", false), QStringList{"/home/u/Out"});

    RowFile entry = Page("https://site/v/1", true);
    const QString upper = Output.path() + "/VIDEO";
    const QString lower = Output.path() + "/video";
    ASSERT_TRUE(QDir().mkpath(upper));
    ASSERT_TRUE(QFile::link(upper, lower));
    test::WriteTestFile(upper + "/one.mp4");
    entry.Folder = upper;
    Gate.ForRow({true, false, false, true});
    Record(entry, "one.mp4");
    entry.Folder = lower;
    EXPECT_EQ(Decided(entry).What, FileStart::Act::Found);

    // A record keyed by the folder's own spelling, as one made before the folding was.
    RowFile older = Page("https://site/v/2", true);
    older.Folder = upper;
    test::WriteTestFile(upper + "/two.mp4");
    RecordConverted(Records.path() + "/", upper, ConvertedVideo{older.Input, older.Entry->Id, "Old", "two.mp4"});
    EXPECT_EQ(Decided(older).What, FileStart::Act::Found);
}

// The record is written even when the row that asked for it has stopped meanwhile.
TEST_F(RecordGateTest, ARecordIsWrittenEvenOnceItsAskerHasGone)
{
    const RowFile entry = Page("https://site/v/1", true);
    Gate.ForRow({true, false, false, false});
    {
        VolumeTicket ticket;
        Gate.Record(entry, Output.path() + "/one.mp4", "One", ticket, [](const QString&) { ADD_FAILURE() << "told"; });
    }
    ASSERT_TRUE(Door->Settle(10s));
    const ConvertedLookup found = FindConverted(Records.path() + "/", Output.path(), entry.Input, entry.Entry->Id, false);
    ASSERT_TRUE(found.Video);
    EXPECT_EQ(found.Video->FileName, "one.mp4");
    EXPECT_EQ(found.Video->Title, "One");
}

// A record that cannot be written says why, once; the row goes on.
TEST_F(RecordGateTest, ARecordThatCannotBeWrittenSaysWhy)
{
    RecordGate gate(Door, 3s, QStringLiteral("relative/"));
    gate.ForRow({true, true, false, false});
    std::optional<QString> told;
    VolumeTicket ticket;
    gate.Record(Page("https://site/v/1"), Output.path() + "/one.mp4", "One", ticket, [&](const QString& line) { told = line; });
    ASSERT_TRUE(test::RunUntil([&] { return told.has_value(); }));
    EXPECT_TRUE(told->startsWith("The video is not recorded as converted: ")) << told->toStdString();
}

}  // namespace
}  // namespace clipora
