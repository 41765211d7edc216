// The music side of a PSP's Memory Stick on a FAT image mounted in user space: the music folder
// found or made from the folder the user chose, a playlist's group folder with MP3s the real FFmpeg
// tags, and its .m3u replaced in one step on FAT; on a tmpfs that fills, a playlist that cannot be
// written leaves the old one as it was.
#include "media/ConverterTools.h"
#include "media/FileNames.h"
#include "media/M3uPlaylist.h"
#include "media/PlaylistGroup.h"
#include "media/PspVolume.h"
#include "support/FatVolume.h"
#include "support/MediaChecks.h"
#include "support/TestFiles.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>

namespace clipora {
namespace {

using test::FatVolume;
using test::SmallTmpfs;

std::optional<VolumeRecord> MountedAt(const QString& root)
{
    const QList<VolumeRecord> holding = VolumeHolding(ReadMountTable(), root);
    if (holding.isEmpty() || holding.first().RootPath != root)
        return std::nullopt;
    return holding.first();
}

class PspMusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString unavailable = FatVolume::Unavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
    }
};

TEST_F(PspMusicTest, TheMusicFolderOfAMountedStickIsFoundAsNamedOrMade)
{
    FatVolume stick({"PSP/GAME", "PSP/Music", "VIDEO"});
    FatVolume fresh({"psp/GAME"});
    FatVolume card({"DCIM"});
    ASSERT_TRUE(stick.Mounted()) << stick.Error.toStdString();
    ASSERT_TRUE(fresh.Mounted()) << fresh.Error.toStdString();
    ASSERT_TRUE(card.Mounted()) << card.Error.toStdString();

    const QStringList cardBefore = test::EntriesBelow(card.Root());
    const std::optional<VolumeRecord> found = MountedAt(stick.Root());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->PspFolders, QStringList({"GAME", "Music"}));
    // Chosen as the video folder, the root or the PSP folder: the music folder as it was made.
    for (const QString& chosen : {stick.Root() + "/VIDEO", stick.Root(), stick.Root() + "/psp/"}) {
        SCOPED_TRACE(chosen.toStdString());
        EXPECT_EQ(MusicFolderFor(chosen), stick.Root() + "/PSP/Music");
    }
    EXPECT_EQ(QDir(stick.Root() + "/PSP").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"GAME", "Music"}));

    // A fresh stick gets its music folder in its PSP folder.
    EXPECT_EQ(MusicFolderFor(fresh.Root()), fresh.Root() + "/psp/MUSIC");
    EXPECT_TRUE(QFileInfo(fresh.Root() + "/psp/MUSIC").isDir());
    // A card is no stick: nothing is made on it.
    EXPECT_EQ(MusicFolderFor(card.Root()), std::nullopt);
    EXPECT_EQ(test::EntriesBelow(card.Root()), cardBefore);
    EXPECT_FALSE(cardBefore.contains("PSP"));
}

// A second of a tone at `frequency`, as a local song.
QString MakeSong(const QString& path, int frequency)
{
    test::RunTool(QStringLiteral(CLIPORA_BIN_DIR) + "ffmpeg",
                  {"-v", "error", "-y", "-f", "lavfi", "-i",
                   QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=1").arg(frequency), "-c:a",
                   "libmp3lame", path});
    return path;
}

TEST_F(PspMusicTest, APlaylistBecomesAGroupOfTaggedMp3sInItsOrderOnTheStick)
{
    FatVolume stick({"PSP/GAME"});
    ASSERT_TRUE(stick.Mounted()) << stick.Error.toStdString();
    // Whether this FAT driver takes letters beyond ASCII in a name (fusefat does not).
    const bool takesOtherLetters = QDir(stick.Root()).mkdir(QString::fromUtf8("é"));
    if (takesOtherLetters)
        QDir(stick.Root()).rmdir(QString::fromUtf8("é"));
    const std::optional<QString> music = MusicFolderFor(stick.Root() + "/VIDEO");
    ASSERT_TRUE(music);

    const QString playlist = QString::fromUtf8("東京: Night \"Drive\"");
    const QString group = MakePlaylistFolder(*music, playlist);
    const QString groupName = takesOtherLetters ? QString::fromUtf8("東京 Night Drive") : QString("dong jing Night Drive");
    ASSERT_EQ(group, *music + "/" + groupName);

    QTemporaryDir sources;
    const QStringList titles = {QString::fromUtf8("Москва"), "Second: song", QString::fromUtf8("Москва")};
    QStringList names;
    for (int track = 1; track <= titles.size(); ++track) {
        const QString source = MakeSong(sources.filePath(QString::number(track) + ".mp3"), 300 + 100 * track);
        const auto [output, made] = ReserveOutputName(group, titles.at(track - 1), ".mp3");
        ASSERT_TRUE(made) << output.toStdString();
        Mp3Tags tags;
        tags.Artist = "Up Loader";
        tags.Album = playlist;
        tags.Track = track;
        const QStringList form = FfmpegAudioForm(QStringLiteral(CLIPORA_BIN_DIR), source, output, titles.at(track - 1),
                                                 {}, tags);
        ASSERT_TRUE(test::RunTool(form.first(), form.mid(1)));
        EXPECT_TRUE(test::MediaMeets(output, {test::Mp3Audio(), test::Id3v23AndId3v1(),
                                              test::TitleIs(titles.at(track - 1)), test::TagIs("album", playlist),
                                              test::TagIs("track", QString::number(track))}));
        names << QFileInfo(output).fileName();
        // The playlist as it stands after each file, as a row writes it.
        const QString file = PlaylistFileName(groupName);
        ASSERT_EQ(WriteM3uFile(group, file, M3uText(names)), QString());
        EXPECT_EQ(M3uEntries(test::ReadAll(group + "/" + file)), names);
    }
    if (!takesOtherLetters) {
        EXPECT_EQ(names, QStringList({"Moskva.mp3", "Second song.mp3", "Moskva (1).mp3"}));
    }
    // The group holds the songs and one playlist, nothing half-written.
    QStringList expected = names;
    expected << PlaylistFileName(groupName);
    expected.sort();
    EXPECT_EQ(QDir(group).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name), expected);

    // The same playlist again finds its group.
    EXPECT_EQ(MakePlaylistFolder(*music, playlist), group);
    EXPECT_EQ(QDir(*music).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{groupName});
}

TEST(PspMusicFullVolumeTest, APlaylistThatDoesNotFitLeavesTheOldOneAsItWas)
{
    const QString unavailable = SmallTmpfs::Unavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    SmallTmpfs volume(256 * 1024);
    ASSERT_TRUE(volume.Mounted());
    const QByteArray old = M3uText({"one.mp3", "two.mp3"});
    ASSERT_EQ(WriteM3uFile(volume.Path(), "Mix.m3u", old), QString());
    // The rest of the volume taken by a song.
    QFile filler(volume.Path() + "/song.mp3");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    QStringList many;
    for (int n = 0; n < 2000; ++n)
        many << QStringLiteral("song number %1.mp3").arg(n);
    EXPECT_EQ(WriteM3uFile(volume.Path(), "Mix.m3u", M3uText(many)), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_EQ(test::ReadAll(volume.Path() + "/Mix.m3u"), old);
    EXPECT_EQ(test::EntriesBelow(volume.Path()), QStringList({"Mix.m3u", "song.mp3"}));
}

}  // namespace
}  // namespace clipora
