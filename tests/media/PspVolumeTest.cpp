// Which mounted volumes are a PSP's Memory Stick, what the pickers show for one, and which chosen
// folders stand for its video folder and its music folder: decided over volume records, as a
// table; the music folder made in a real folder tree.
#include "media/PspVolume.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace clipora {
namespace {

VolumeRecord Volume(const QString& root, const QString& label, const QByteArray& type, const QStringList& folders,
                    const QStringList& pspFolders = {})
{
    VolumeRecord volume;
    volume.RootPath = root;
    volume.Label = label;
    volume.FileSystemType = type;
    volume.RootFolders = folders;
    volume.PspFolders = pspFolders;
    return volume;
}

struct StickCase {
    const char* Case;
    VolumeRecord Volume;
    bool Psp;
    QString VideoFolder;
    QString Label;
};

TEST(PspVolumeTest, AVolumeWithAPspFolderInAnyLetterCaseIsAStick)
{
    const std::vector<StickCase> cases = {
        {"a labelled stick", Volume("/media/u/PSPSTICK", "PSPSTICK", "vfat", {"PSP", "VIDEO", "MUSIC"}), true,
         "/media/u/PSPSTICK/VIDEO", "PSP (PSPSTICK)"},
        {"no label: the mount point", Volume("/mnt/stick", "", "fuse.fusefat", {"psp", "VIDEO"}), true, "/mnt/stick/VIDEO",
         "PSP (/mnt/stick)"},
        {"a video folder in another letter case", Volume("/mnt/s", "MS", "vfat", {"Psp", "video"}), true,
         "/mnt/s/video", "PSP (MS)"},
        {"both spellings: the exact one", Volume("/mnt/s", "MS", "exfat", {"PSP", "video", "VIDEO"}), true,
         "/mnt/s/VIDEO", "PSP (MS)"},
        {"a labelled volume mounted at the system's root", Volume("/", "ROOT", "vfat", {"PSP", "VIDEO"}), true, "/VIDEO",
         "PSP (ROOT)"},
        {"no PSP folder", Volume("/media/u/CARD", "CARD", "vfat", {"DCIM", "VIDEO"}), false, "", ""},
        {"a PSP-like name is not the PSP folder", Volume("/media/u/CARD", "CARD", "vfat", {"PSP2", "MYPSP"}), false, "",
         ""},
        {"a volume nobody looked into", Volume("/home", "", "ext4", {}), false, "", ""},
    };
    for (const StickCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(IsPspVolume(c.Volume), c.Psp);
        const QList<PspPlace> places = PspPlaces({c.Volume});
        if (!c.Psp) {
            EXPECT_TRUE(places.isEmpty());
            continue;
        }
        EXPECT_EQ(VideoFolderOf(c.Volume), c.VideoFolder);
        EXPECT_EQ(PspSidebarLabel(c.Volume), c.Label);
        ASSERT_EQ(places.size(), 1);
        EXPECT_EQ(places.first().Folder, c.VideoFolder);
        EXPECT_EQ(places.first().Label, c.Label);
    }
}

TEST(PspVolumeTest, AStickWithoutAVideoFolderIsOfferedByItsRoot)
{
    const VolumeRecord fresh = Volume("/media/u/NEW", "NEW", "vfat", {"PSP"});
    EXPECT_FALSE(HasVideoFolder(fresh));
    EXPECT_EQ(VideoFolderOf(fresh), "/media/u/NEW/VIDEO");
    const QList<PspPlace> places = PspPlaces({Volume("/", "", "ext4", {}), fresh,
                                              Volume("/media/u/B", "B", "vfat", {"PSP", "VIDEO"})});
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places.at(0).Folder, "/media/u/NEW");
    EXPECT_EQ(places.at(0).Label, "PSP (NEW)");
    EXPECT_EQ(places.at(1).Folder, "/media/u/B/VIDEO");
}

struct ChoiceCase {
    const char* Case;
    QString Chosen;
    std::optional<QString> Expected;
};

TEST(PspVolumeTest, TheRootOrThePspFolderOfAStickMeansItsVideoFolder)
{
    const QList<VolumeRecord> volumes = {
        Volume("/", "", "ext4", {}),
        Volume("/media/u/STICK", "STICK", "vfat", {"PSP", "Video"}),
        Volume("/media/u/STICK/inner", "", "vfat", {}),
        Volume("/media/u/CARD", "CARD", "vfat", {"DCIM"}),
        Volume("/media/u/ST", "ST", "vfat", {"psp"}),
    };
    const std::vector<ChoiceCase> cases = {
        {"the root", "/media/u/STICK", "/media/u/STICK/Video"},
        {"the root with a trailing separator", "/media/u/STICK/", "/media/u/STICK/Video"},
        {"the root spelled with dots", "/media/u/x/../STICK/.", "/media/u/STICK/Video"},
        {"the PSP folder", "/media/u/STICK/PSP", "/media/u/STICK/Video"},
        {"the PSP folder in another letter case", "/media/u/STICK/psp/", "/media/u/STICK/Video"},
        {"a fresh stick: its video folder to be made", "/media/u/ST", "/media/u/ST/VIDEO"},
        {"the video folder itself", "/media/u/STICK/Video", std::nullopt},
        {"a folder inside the PSP folder", "/media/u/STICK/PSP/GAME", std::nullopt},
        {"another folder on the stick", "/media/u/STICK/MUSIC", std::nullopt},
        {"a folder whose name begins like the root", "/media/u/STICKER", std::nullopt},
        {"a PSP folder beside the root", "/media/u/PSP", std::nullopt},
        {"a volume mounted inside the stick", "/media/u/STICK/inner", std::nullopt},
        {"a card without a PSP folder", "/media/u/CARD", std::nullopt},
        {"the root of the system", "/", std::nullopt},
        {"a home folder", "/home/u/Videos", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(PspVideoFolderFor(c.Chosen, volumes), c.Expected);
    }
}

TEST(PspVolumeTest, TheMusicFolderIsInThePspFolderAsNamedInWhateverLetterCaseItWasMade)
{
    struct MusicCase {
        const char* Case;
        VolumeRecord Volume;
        QString Music;
    };
    const std::vector<MusicCase> cases = {
        {"none yet", Volume("/media/u/S", "", "vfat", {"PSP"}, {"GAME"}), "/media/u/S/PSP/MUSIC"},
        {"the PSP folder in small letters", Volume("/media/u/S", "", "vfat", {"psp"}, {}), "/media/u/S/psp/MUSIC"},
        {"a music folder in another letter case", Volume("/media/u/S", "", "vfat", {"Psp"}, {"GAME", "Music"}),
         "/media/u/S/Psp/Music"},
        {"both spellings: the exact one", Volume("/media/u/S", "", "vfat", {"PSP"}, {"music", "MUSIC"}),
         "/media/u/S/PSP/MUSIC"},
        {"a MUSIC folder at the root is not the player's", Volume("/media/u/S", "", "vfat", {"PSP", "MUSIC"}, {}),
         "/media/u/S/PSP/MUSIC"},
        {"a stick mounted at the system's root", Volume("/", "", "vfat", {"PSP"}, {"MUSIC"}), "/PSP/MUSIC"},
        {"no PSP folder", Volume("/media/u/CARD", "", "vfat", {"DCIM", "MUSIC"}, {"MUSIC"}), ""},
    };
    for (const MusicCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(MusicFolderOf(c.Volume), c.Music);
    }
}

TEST(PspVolumeTest, TheRootThePspFolderOrTheVideoFolderOfAStickLeadToItsMusicFolder)
{
    const QList<VolumeRecord> volumes = {
        Volume("/", "", "ext4", {}),
        Volume("/media/u/STICK", "STICK", "vfat", {"PSP", "Video"}, {"GAME", "Music"}),
        Volume("/media/u/STICK/inner", "", "vfat", {}),
        Volume("/media/u/CARD", "CARD", "vfat", {"DCIM", "VIDEO"}),
        Volume("/media/u/ST", "ST", "vfat", {"psp"}),
    };
    const std::vector<ChoiceCase> cases = {
        {"the root", "/media/u/STICK", "/media/u/STICK/PSP/Music"},
        {"the root with a trailing separator", "/media/u/STICK/", "/media/u/STICK/PSP/Music"},
        {"the root spelled with dots", "/media/u/x/../STICK/.", "/media/u/STICK/PSP/Music"},
        {"the PSP folder", "/media/u/STICK/PSP", "/media/u/STICK/PSP/Music"},
        {"the PSP folder in another letter case", "/media/u/STICK/psp/", "/media/u/STICK/PSP/Music"},
        {"the video folder", "/media/u/STICK/Video", "/media/u/STICK/PSP/Music"},
        {"the video folder in another letter case", "/media/u/STICK/VIDEO/", "/media/u/STICK/PSP/Music"},
        {"a fresh stick's root", "/media/u/ST", "/media/u/ST/psp/MUSIC"},
        {"a fresh stick's video folder, not made yet", "/media/u/ST/VIDEO", "/media/u/ST/psp/MUSIC"},
        {"the music folder itself", "/media/u/STICK/PSP/Music", std::nullopt},
        {"a folder inside the PSP folder", "/media/u/STICK/PSP/GAME", std::nullopt},
        {"a folder inside the video folder", "/media/u/STICK/Video/old", std::nullopt},
        {"another folder on the stick", "/media/u/STICK/MUSIC", std::nullopt},
        {"a folder whose name begins like the video folder", "/media/u/STICK/VIDEOS", std::nullopt},
        {"a folder whose name begins like the root", "/media/u/STICKER", std::nullopt},
        {"a volume mounted inside the stick", "/media/u/STICK/inner", std::nullopt},
        {"a card's video folder", "/media/u/CARD/VIDEO", std::nullopt},
        {"a card without a PSP folder", "/media/u/CARD", std::nullopt},
        {"the root of the system", "/", std::nullopt},
        {"a home folder", "/home/u/Music", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(PspMusicFolderFor(c.Chosen, volumes), c.Expected);
    }
    // The video folder leads to music, but not to itself.
    EXPECT_EQ(PspVideoFolderFor("/media/u/STICK/Video", volumes), std::nullopt);
}

QStringList StickEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

TEST(PspVolumeTest, TheMusicFolderIsMadeWhenMissingAndAnExistingOneIsTakenAsItIs)
{
    QTemporaryDir stick;
    const QString root = stick.path();
    ASSERT_TRUE(QDir(root).mkpath("psp/GAME"));
    VolumeRecord fresh = Volume(root, "", "vfat", {"psp"}, {"GAME"});

    // Chosen as the video folder OutputFolderFor made: the music folder beside GAME.
    EXPECT_EQ(MakePspMusicFolder(root + "/VIDEO", {fresh}), root + "/psp/MUSIC");
    EXPECT_TRUE(QFileInfo(root + "/psp/MUSIC").isDir());
    QFile song(root + "/psp/MUSIC/song.mp3");
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    song.close();
    // Once more: the same folder, kept with what is in it.
    EXPECT_EQ(MakePspMusicFolder(root, {fresh}), root + "/psp/MUSIC");
    EXPECT_EQ(StickEntries(root + "/psp/MUSIC"), QStringList{"song.mp3"});

    // A folder in another letter case is the one taken; no second one is made beside it (this
    // folder's file system tells the letter cases apart, as FAT does not).
    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkpath("PSP/Music"));
    EXPECT_EQ(MakePspMusicFolder(other.path() + "/PSP", {Volume(other.path(), "", "vfat", {"PSP"}, {"Music"})}),
              other.path() + "/PSP/Music");
    EXPECT_EQ(StickEntries(other.path() + "/PSP"), QStringList{"Music"});

    // A folder that is not a stick's gets nothing made in it.
    QTemporaryDir card;
    EXPECT_EQ(MakePspMusicFolder(card.path(), {Volume(card.path(), "", "vfat", {})}), std::nullopt);
    EXPECT_TRUE(StickEntries(card.path()).isEmpty());
}

TEST(PspVolumeTest, AMusicFolderThatCannotBeMadeIsNamedAllTheSameForTheWritingToFail)
{
    QTemporaryDir stick;
    ASSERT_TRUE(QDir(stick.path()).mkpath("PSP"));
    // A file stands where the folder would be (a test running as root cannot rely on modes).
    QFile blocker(stick.path() + "/PSP/MUSIC");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const VolumeRecord volume = Volume(stick.path(), "", "vfat", {"PSP"}, {});
    EXPECT_EQ(MakePspMusicFolder(stick.path(), {volume}), stick.path() + "/PSP/MUSIC");
    EXPECT_FALSE(QFileInfo(stick.path() + "/PSP/MUSIC").isDir());
}

TEST(PspVolumeTest, FatFileSystemsAreTheOnesWhoseNameRulesApply)
{
    for (const QByteArray& type : {QByteArray("vfat"), QByteArray("msdos"), QByteArray("exfat"),
                                   QByteArray("fuse.fusefat")})
        EXPECT_TRUE(IsFatFileSystem(type)) << type.constData();
    for (const QByteArray& type : {QByteArray("ext4"), QByteArray("tmpfs"), QByteArray("fuseblk"), QByteArray("ntfs"),
                                   QByteArray("fuse.sshfs"), QByteArray("")})
        EXPECT_FALSE(IsFatFileSystem(type)) << type.constData();
}

TEST(PspVolumeTest, OnlyAStickVideoFolderGetsPicturesBesideItsVideos)
{
    const QList<VolumeRecord> volumes = {Volume("/media/stick", "", "vfat", {"PSP", "video"}),
                                         Volume("/media/card", "", "vfat", {"DCIM", "VIDEO"})};
    struct FolderCase {
        QString Folder;
        bool Pictures;
    };
    for (const FolderCase& c : std::vector<FolderCase>{{"/media/stick/video", true},
                                                       {"/media/stick/VIDEO/", true},
                                                       {"/media/stick/./video", true},
                                                       {"/media/stick", false},
                                                       {"/media/stick/PSP", false},
                                                       {"/media/card/VIDEO", false},
                                                       {"/home/user/Videos", false},
                                                       {"", false}}) {
        SCOPED_TRACE(c.Folder.toStdString());
        EXPECT_EQ(IsPspVideoFolder(c.Folder, volumes), c.Pictures);
    }
}

}  // namespace
}  // namespace clipora
