// A playlist's group folder in a PSP's music folder: a FAT name made from the title, the same one
// every time, and the folder made once and found again.
#include "media/FileNames.h"
#include "media/PlaylistGroup.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

struct GroupCase {
    const char* Case;
    QString Title;
    QString Folder;
};

TEST(PlaylistGroupTest, TheFolderIsTheTitleUnderFatsRules)
{
    const std::vector<GroupCase> cases = {
        {"plain", "Road Trip Mix 2024", "Road Trip Mix 2024"},
        {"what FAT refuses and punctuation go", "Best of: \"Rock\" / Roll?", "Best of Rock  Roll"},
        {"letters of any script stay", "Épisodes — 日本のうた", "Épisodes  日本のうた"},
        {"no trailing dots or blanks", "Playlist... ", "Playlist"},
        {"nothing passes", "★ ♪ ★", UntitledBaseName},
        {"no title", "", UntitledBaseName},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(PlaylistFolderName(c.Title), c.Folder);
        EXPECT_EQ(PlaylistFileName(PlaylistFolderName(c.Title)), c.Folder + ".m3u");
    }
}

TEST(PlaylistGroupTest, ALongTitleIsCutSoThatThePlaylistFileNamedAfterItFitsToo)
{
    struct LongCase {
        const char* Case;
        QString Title;
        QString Folder;
    };
    const std::vector<LongCase> cases = {
        {"ASCII: 255 bytes with \".m3u\"", QString(300, 'a'), QString(251, 'a')},
        {"three bytes a letter: whole letters within 255 bytes", QString(300, QChar(0x65E5)),
         QString(83, QChar(0x65E5))},
        {"a cut before a blank leaves no blank at the end", QString(250, 'a') + " " + QString(50, 'b'),
         QString(250, 'a')},
        {"a letter and its accent stay together", QString("e\u0301").repeated(200), QString("\u00E9").repeated(125)},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString folder = PlaylistFolderName(c.Title);
        EXPECT_EQ(folder, c.Folder);
        const QString file = PlaylistFileName(folder);
        EXPECT_LE(QFile::encodeName(file).size(), 255);
        EXPECT_LE(file.size(), FatNameUnits);
    }
}

QStringList MusicEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

TEST(PlaylistGroupTest, TheSamePlaylistFindsItsFolderAgainAndAddsToIt)
{
    QTemporaryDir music;
    const QString title = QStringLiteral("Road Trip: \"Mix\"");
    const QString folder = MakePlaylistFolder(music.path(), title);
    EXPECT_EQ(folder, music.path() + "/Road Trip Mix");
    ASSERT_TRUE(QFileInfo(folder).isDir());
    QFile song(folder + "/first.mp3");
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    song.close();

    // Converted again: the same folder, never a numbered second one, with what it held.
    EXPECT_EQ(MakePlaylistFolder(music.path() + "/", title), folder);
    EXPECT_EQ(MusicEntries(music.path()), QStringList{"Road Trip Mix"});
    EXPECT_EQ(MusicEntries(folder), QStringList{"first.mp3"});
    // Another title of the same name under FAT's rules is the same group.
    EXPECT_EQ(MakePlaylistFolder(music.path(), "Road Trip Mix?"), folder);
}

TEST(PlaylistGroupTest, AFileWhereTheFolderWouldBeGivesNoFolderAndNoOtherName)
{
    QTemporaryDir music;
    QFile blocker(music.filePath("Mix"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(MakePlaylistFolder(music.path(), "Mix"), QString());
    EXPECT_EQ(MusicEntries(music.path()), QStringList{"Mix"});
    EXPECT_FALSE(QFileInfo(music.filePath("Mix")).isDir());
}

}  // namespace
}  // namespace clipora
