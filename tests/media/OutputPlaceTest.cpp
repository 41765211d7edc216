// Which mounts the pickers look into as possible sticks, what is read of a volume, and the place a
// job of a folder that is no stick writes into. The volumes are folders of the test standing as
// mount points in a table of its own; a real stick's place is in tests/e2e/PspStickTest.cpp.
#include "media/OutputPlace.h"
#include "media/PspVolume.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace clipora {

void PrintTo(const OutputPlace& place, std::ostream* out)
{
    *out << "{" << place.Folder.toStdString() << ", picture " << place.PictureBeside << ", music " << place.MusicFolder
         << ", FAT " << place.OnFat << ", " << place.CanonicalFolder.toStdString() << "}";
}

namespace {

MountRecord Mount(const QString& point, const QByteArray& type, const QString& root = QStringLiteral("/"))
{
    MountRecord mount;
    mount.MountPoint = point;
    mount.FileSystemType = type;
    mount.Root = root;
    mount.Source = QStringLiteral("/dev/null");
    return mount;
}

TEST(OutputPlaceTest, OnlyTheWholeOfAFatOrFuseBlockVolumeSeenAtItsPointMayBeAStick)
{
    struct StickCase {
        const char* What;
        MountRecord Mount;
        bool Stick;
    };
    const std::vector<StickCase> cases = {
        {"a FAT volume", Mount("/media/u/S", "vfat"), true},
        {"exFAT", Mount("/media/u/S", "exfat"), true},
        {"a FAT image through FUSE", Mount("/mnt/s", "fuse.fusefat"), true},
        {"a FUSE block device", Mount("/media/u/X", "fuseblk"), true},
        {"a folder of a FAT volume bound elsewhere", Mount("/srv/psp", "vfat", "/PSP"), false},
        {"ext4", Mount("/home", "ext4"), false},
        {"a network share", Mount("/net/share", "nfs4"), false},
        {"sshfs", Mount("/home/u/remote", "fuse.sshfs"), false},
    };
    QList<MountRecord> table;
    QStringList expected;
    for (const StickCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(MayBeStickRoot(c.Mount), c.Stick);
        table.append(c.Mount);
        if (c.Stick && !expected.contains(c.Mount.MountPoint))
            expected.append(c.Mount.MountPoint);
    }
    QStringList sticks;
    for (const MountRecord& mount : StickMounts(table))
        sticks.append(mount.MountPoint);
    // The first two share a point: only the later is seen there.
    EXPECT_EQ(sticks, expected);
    EXPECT_EQ(StickMounts(table).first().FileSystemType, "exfat");
    // A stick covered by a later mount at its point is not seen.
    EXPECT_TRUE(StickMounts({Mount("/mnt/s", "vfat"), Mount("/mnt/s/", "tmpfs")}).isEmpty());
}

TEST(OutputPlaceTest, OnlyTheVolumeHoldingTheFolderIsReadAndOnlyAStickIsLookedInto)
{
    QTemporaryDir stick;
    QTemporaryDir other;
    ASSERT_TRUE(QDir(stick.path()).mkpath("psp/GAME") && QDir(stick.path()).mkpath("psp/Music") &&
                QDir(stick.path()).mkpath("VIDEO"));
    ASSERT_TRUE(QDir(other.path()).mkpath("PSP"));
    const QList<MountRecord> table = {Mount("/", "ext4"), Mount(stick.path(), "vfat"), Mount(other.path(), "ext4")};

    const QList<VolumeRecord> held = VolumeHolding(table, stick.path() + "/VIDEO");
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held.first().RootPath, stick.path());
    EXPECT_EQ(held.first().FileSystemType, "vfat");
    QStringList roots = held.first().RootFolders;
    roots.sort();
    EXPECT_EQ(roots, QStringList({"VIDEO", "psp"}));
    QStringList psp = held.first().PspFolders;
    psp.sort();
    EXPECT_EQ(psp, QStringList({"GAME", "Music"}));
    EXPECT_TRUE(IsPspVolume(held.first()));

    // A volume that may be no stick has its point and type read, and nothing of it listed.
    const QList<VolumeRecord> plain = VolumeHolding(table, other.path());
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain.first().RootPath, other.path());
    EXPECT_TRUE(plain.first().RootFolders.isEmpty());
    EXPECT_FALSE(IsPspVolume(plain.first()));
    EXPECT_TRUE(VolumeHolding({}, stick.path()).isEmpty());
}

TEST(OutputPlaceTest, AFolderThatIsNoStickIsWrittenIntoAsChosenWithItsLinksResolved)
{
    QTemporaryDir dir;
    const QString real = QDir(dir.path()).canonicalPath() + "/videos";
    ASSERT_TRUE(QDir().mkpath(real));
    const QString link = dir.path() + "/link";
    ASSERT_TRUE(QFile::link(real, link));
    struct FolderCase {
        const char* What;
        QString Chosen;
        QString Canonical;
    };
    const std::vector<FolderCase> cases = {{"the folder", real, real},
                                           {"a link to it", link, real},
                                           {"with a trailing slash", real + "/", real},
                                           {"a missing folder", dir.path() + "/missing", ""}};
    for (const FolderCase& c : cases) {
        for (const bool mp3 : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (mp3 ? ", an MP3" : ", a video"));
            OutputPlace expected;
            expected.Folder = c.Chosen;
            expected.CanonicalFolder = c.Canonical;
            // The test's temporary folder lies on no FAT volume.
            EXPECT_EQ(OutputPlaceFor(c.Chosen, mp3), expected);
        }
    }
    EXPECT_EQ(QDir(real).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{}) << "a folder was made";
}

}  // namespace
}  // namespace clipora
