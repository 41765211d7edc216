// Which mounted volumes are a PSP's Memory Stick, what the pickers show for one, and which chosen
// folders stand for its video folder: decided over volume records, as a table.
#include "media/PspVolume.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace clipora {
namespace {

VolumeRecord Volume(const QString& root, const QString& label, const QByteArray& type, const QStringList& folders)
{
    VolumeRecord volume;
    volume.RootPath = root;
    volume.Label = label;
    volume.FileSystemType = type;
    volume.RootFolders = folders;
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
