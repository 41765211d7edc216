// The playlist file of a group folder: its text from the file names in the playlist's order, the
// names read back from one written before, and the file replaced in one step.
#include "media/M3uPlaylist.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

TEST(M3uPlaylistTest, EachNameIsALineInThePlaylistsOrderInUtf8)
{
    struct TextCase {
        const char* Case;
        QStringList Names;
        QByteArray Text;
    };
    const std::vector<TextCase> cases = {
        {"the given order, not the alphabet's", {"zebra.mp3", "apple (1).mp3", "Mix - part 2.mp3"},
         "zebra.mp3\r\napple (1).mp3\r\nMix - part 2.mp3\r\n"},
        {"letters of other scripts in UTF-8, no byte-order mark", {QString::fromUtf8("Épisode 日本.mp3")},
         "\xC3\x89pisode \xE6\x97\xA5\xE6\x9C\xAC.mp3\r\n"},
        {"names that would read as something else are left out",
         {"", "#1 hit.mp3", "two\nlines.mp3", "carriage\r.mp3", "../other/x.mp3", "kept.mp3"}, "kept.mp3\r\n"},
        {"nothing to list", {}, ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(M3uText(c.Names), c.Text);
    }
}

TEST(M3uPlaylistTest, TheNamesOfAPlaylistWrittenBeforeAreReadBackInTheirOrder)
{
    const QStringList names = {"b.mp3", QString::fromUtf8("Ελλάδα (1).mp3"), "  leading blanks.mp3", "a.mp3"};
    EXPECT_EQ(M3uEntries(M3uText(names)), names);

    struct ReadCase {
        const char* Case;
        QByteArray Text;
        QStringList Names;
    };
    const std::vector<ReadCase> cases = {
        {"line feeds alone, no end at the last line", "one.mp3\ntwo.mp3", {"one.mp3", "two.mp3"}},
        {"the extended form's lines and blank lines",
         "#EXTM3U\r\n#EXTINF:183,Artist - One\r\none.mp3\r\n\r\n   \r\n#EXTINF:-1,Two\r\ntwo.mp3\r\n",
         {"one.mp3", "two.mp3"}},
        {"a byte-order mark before the first name", "\xEF\xBB\xBFone.mp3\r\n", {"one.mp3"}},
        {"empty", "", {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(M3uEntries(c.Text), c.Names);
    }
}

QByteArray PlaylistBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList GroupEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

TEST(M3uPlaylistTest, ThePlaylistFileIsReplacedAndNoTemporaryFileStays)
{
    QTemporaryDir group;
    ASSERT_EQ(WriteM3uFile(group.path(), "Mix.m3u", M3uText({"one.mp3"})), QString());
    EXPECT_EQ(PlaylistBytes(group.filePath("Mix.m3u")), "one.mp3\r\n");
    ASSERT_EQ(WriteM3uFile(group.path() + "/", "Mix.m3u", M3uText({"one.mp3", "two.mp3"})), QString());
    EXPECT_EQ(PlaylistBytes(group.filePath("Mix.m3u")), "one.mp3\r\ntwo.mp3\r\n");
    EXPECT_EQ(GroupEntries(group.path()), QStringList{"Mix.m3u"});
    // Anybody may read a playlist, as any file the user copies there.
    EXPECT_TRUE(QFile(group.filePath("Mix.m3u")).permissions().testFlag(QFileDevice::ReadOther));
}

TEST(M3uPlaylistTest, AFailedWriteSaysWhyAndLeavesNothingBehind)
{
    QTemporaryDir group;
    // The name is taken by a folder that holds a file: the rename cannot replace it.
    ASSERT_TRUE(QDir(group.path()).mkpath("Mix.m3u"));
    QFile inside(group.filePath("Mix.m3u/keep"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    EXPECT_NE(WriteM3uFile(group.path(), "Mix.m3u", M3uText({"one.mp3"})), QString());
    EXPECT_EQ(GroupEntries(group.path()), QStringList{"Mix.m3u"}) << "the temporary file stayed";
    EXPECT_EQ(GroupEntries(group.filePath("Mix.m3u")), QStringList{"keep"});

    // A folder that is not there takes no file.
    EXPECT_NE(WriteM3uFile(group.filePath("missing"), "Mix.m3u", "one.mp3\r\n"), QString());
    EXPECT_FALSE(QFile::exists(group.filePath("missing")));
}

}  // namespace
}  // namespace clipora
