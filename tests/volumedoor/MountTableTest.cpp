// The mount table's lines as the kernel writes them (escaped blanks and backslashes, optional fields
// before " - ", FUSE types, bind mounts, mounts over mounts), the mount that holds a path by whole
// components, and whether a path lies on FAT: all from text, no volume asked. The table this
// process really has is read too.
#include "volumedoor/MountTable.h"
#include "volumedoor/VolumeLabel.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace clipora {
namespace {

// A table as a machine with a stick, a card, shares and a bind mount shows it.
const QByteArray Table =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "25 22 0:22 / /proc rw,nosuid,nodev,noexec,relatime shared:13 - proc proc rw\n"
    "26 22 0:5 / /dev rw,nosuid - devtmpfs udev rw,size=8105252k,mode=755\n"
    "98 22 8:17 / /media/user/PSP\\040STICK rw,nosuid,nodev,relatime shared:55 - vfat /dev/sdb1 "
    "rw,uid=1000,gid=1000,fmask=0022,dmask=0022,codepage=437,iocharset=ascii,shortname=mixed,utf8,errors=remount-ro\n"
    "99 22 0:45 / /mnt/usb rw,nosuid,nodev,relatime shared:56 - fuse.fusefat /tmp/stick.img rw,user_id=0,group_id=0\n"
    "100 22 8:33 / /mnt/usb2 rw,relatime shared:57 master:3 propagate_from:2 unbindable - exfat /dev/sdc1 rw,fmask=0022\n"
    "101 22 8:1 /home/user/Videos /srv/videos rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "102 22 0:50 / /net/share rw,relatime - nfs4 server:/export/a\\040b rw,vers=4.2,addr=10.0.0.2\n"
    "103 22 0:51 / /home/user/remote rw,nosuid,nodev,relatime - fuse.sshfs user@host:/data rw,user_id=1000\n"
    "104 22 8:49 / /media/user/NTFS rw,relatime - fuseblk /dev/sdd1 rw,user_id=0,default_permissions\n"
    "105 22 0:60 / /mnt/tab\\011and\\012line\\134slash rw - tmpfs tmpfs rw\n"
    "106 22 0:61 / /mnt/over rw - tmpfs first rw\n"
    "107 106 8:65 / /mnt/over rw - vfat /dev/sde1 rw\n"
    "108 22 0:62 / /mnt/empty\\040source rw - tmpfs  rw\n";

TEST(MountTableTest, EachLineGivesItsFieldsWithTheKernelsEscapesRead)
{
    const QList<MountRecord> table = ParseMountTable(Table);
    ASSERT_EQ(table.size(), 14);
    struct Expected {
        const char* What;
        qsizetype Index;
        QString MountPoint;
        QString Root;
        QByteArray Type;
        QString Source;
        QList<QByteArray> Tags;
    };
    const std::vector<Expected> cases = {
        {"the system's root", 0, "/", "/", "ext4", "/dev/sda1", {"shared:1"}},
        {"no optional field", 2, "/dev", "/", "devtmpfs", "udev", {}},
        {"a blank in the mount point", 3, "/media/user/PSP STICK", "/", "vfat", "/dev/sdb1", {"shared:55"}},
        {"a stick through FUSE", 4, "/mnt/usb", "/", "fuse.fusefat", "/tmp/stick.img", {"shared:56"}},
        {"several optional fields", 5, "/mnt/usb2", "/", "exfat", "/dev/sdc1",
         {"shared:57", "master:3", "propagate_from:2", "unbindable"}},
        {"a bind mount of a folder", 6, "/srv/videos", "/home/user/Videos", "ext4", "/dev/sda1", {"shared:1"}},
        {"a blank in the source", 7, "/net/share", "/", "nfs4", "server:/export/a b", {}},
        {"a tab, a line break and a backslash", 10, "/mnt/tab\tand\nline\\slash", "/", "tmpfs", "tmpfs", {}},
        {"an empty source", 13, "/mnt/empty source", "/", "tmpfs", "", {}},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.What);
        const MountRecord& record = table.at(c.Index);
        EXPECT_EQ(record.MountPoint, c.MountPoint);
        EXPECT_EQ(record.Root, c.Root);
        EXPECT_EQ(record.FileSystemType, c.Type);
        EXPECT_EQ(record.Source, c.Source);
        EXPECT_EQ(record.Tags, c.Tags);
    }
    EXPECT_EQ(table.at(3).Id, 98);
    EXPECT_EQ(table.at(3).ParentId, 22);
    EXPECT_EQ(table.at(3).Device, "8:17");
    EXPECT_EQ(table.at(3).Options, "rw,nosuid,nodev,relatime");
    EXPECT_TRUE(table.at(3).SuperOptions.startsWith("rw,uid=1000,"));
}

TEST(MountTableTest, ALineThatIsNoneIsLeftOut)
{
    for (const QByteArray& line : {
             QByteArray(""),
             QByteArray("22 1 8:1 / / rw,relatime shared:1 ext4 /dev/sda1 rw"),      // no " - "
             QByteArray("22 1 8:1 / / rw -"),                                       // no type
             QByteArray("22 1 8:1 / relative/point rw - ext4 /dev/sda1 rw"),        // not absolute
             QByteArray("x 1 8:1 / /mnt rw - ext4 /dev/sda1 rw"),                   // no number
             QByteArray("22 1 8:1 / - rw ext4 /dev/sda1 rw"),                       // "-" as the point
             QByteArray("22 1 8:1 /"),
         }) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(ParseMountLine(line), std::nullopt);
    }
    // Around them the good lines still count.
    EXPECT_EQ(ParseMountTable("garbage\n" + Table + "\n\n22 1").size(), 14);
}

TEST(MountTableTest, AnEscapeIsThreeOctalDigitsAndAnythingElseStaysAsItIs)
{
    EXPECT_EQ(UnescapedMountField("a\\040b\\011c\\012d\\134e"), "a b\tc\nd\\e");
    EXPECT_EQ(UnescapedMountField("\\101\\377"), "A\xff");
    for (const QByteArray& kept : {QByteArray("\\"), QByteArray("\\04"), QByteArray("\\400"), QByteArray("\\x20"),
                                   QByteArray("a\\9bc"), QByteArray("end\\0")})
        EXPECT_EQ(UnescapedMountField(kept), kept) << kept.toStdString();
    // What the kernel escapes is escaped, all else stays.
    EXPECT_EQ(EscapedMountField("a b\tc\nd\\e/\xc3\xa9"), "a\\040b\\011c\\012d\\134e/\xc3\xa9");
    for (const QByteArray& text : {QByteArray("/mnt/a b"), QByteArray("\\040"), QByteArray("\\\\ \t\n"), QByteArray()})
        EXPECT_EQ(UnescapedMountField(EscapedMountField(text)), text) << text.toStdString();
}

TEST(MountTableTest, ThePathIsHeldByTheMountOfTheLongestPrefixInWholeComponents)
{
    const QList<MountRecord> table = ParseMountTable(Table);
    struct Lookup {
        QString Path;
        QString MountPoint;   // empty: none
    };
    const std::vector<Lookup> cases = {
        {"/mnt/usb", "/mnt/usb"},
        {"/mnt/usb/VIDEO/clip.mp4", "/mnt/usb"},
        {"/mnt/usb2", "/mnt/usb2"},
        {"/mnt/usb2/PSP", "/mnt/usb2"},
        // A prefix by characters only is no mount of it.
        {"/mnt/usbx", "/"},
        {"/mnt/us", "/"},
        {"/media/user/PSP STICK/VIDEO", "/media/user/PSP STICK"},
        {"/media/user/PSP", "/"},
        // Doubled and trailing "/", "." and ".." are read as the kernel walks them.
        {"//mnt///usb/", "/mnt/usb"},
        {"/mnt/./usb2/./x", "/mnt/usb2"},
        {"/mnt/usb/../usb2/a", "/mnt/usb2"},
        {"/../mnt/usb", "/mnt/usb"},
        {"/mnt/usb/..", "/"},
        {"/srv/videos/holiday", "/srv/videos"},
        {"/mnt/tab\tand\nline\\slash/x", "/mnt/tab\tand\nline\\slash"},
        {"/", "/"},
        {"/home/user/remote/data", "/home/user/remote"},
        {"relative/path", ""},
        {"", ""},
    };
    for (const Lookup& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        const std::optional<MountRecord> mount = MountHolding(table, c.Path);
        if (c.MountPoint.isEmpty()) {
            EXPECT_EQ(mount, std::nullopt);
            continue;
        }
        ASSERT_TRUE(mount);
        EXPECT_EQ(mount->MountPoint, c.MountPoint);
        EXPECT_TRUE(IsComponentPrefix(mount->MountPoint, c.Path));
    }
    // Of two mounts at one point the later is the one seen there.
    EXPECT_EQ(MountHolding(table, "/mnt/over/x")->Id, 107);
    // A bind mount says which folder of its volume is seen.
    EXPECT_EQ(MountHolding(table, "/srv/videos/x")->Root, "/home/user/Videos");
    EXPECT_EQ(MountHolding({}, "/mnt/usb"), std::nullopt);
}

TEST(MountTableTest, OnlyAFatVolumeHoldsAPathOnFat)
{
    const QList<MountRecord> table = ParseMountTable(Table);
    struct FatCase {
        QString Path;
        bool Fat;
    };
    for (const FatCase& c : std::vector<FatCase>{{"/media/user/PSP STICK/VIDEO", true},
                                                 {"/mnt/usb", true},
                                                 {"/mnt/usb2/a", true},
                                                 {"/mnt/usbx", false},
                                                 {"/mnt/over/x", true},
                                                 {"/media/user/NTFS/x", false},
                                                 {"/net/share", false},
                                                 {"/home/user/remote", false},
                                                 {"/home/user", false},
                                                 {"relative", false}}) {
        SCOPED_TRACE(c.Path.toStdString());
        EXPECT_EQ(PathIsOnFat(table, c.Path), c.Fat);
    }
    for (const QByteArray& type : {QByteArray("vfat"), QByteArray("msdos"), QByteArray("exfat"),
                                   QByteArray("fuse.fusefat")})
        EXPECT_TRUE(IsFatFileSystem(type)) << type.constData();
    for (const QByteArray& type : {QByteArray("ext4"), QByteArray("tmpfs"), QByteArray("fuseblk"), QByteArray("ntfs"),
                                   QByteArray("fuse.sshfs"), QByteArray("fuse"), QByteArray("")})
        EXPECT_FALSE(IsFatFileSystem(type)) << type.constData();
}

TEST(MountTableTest, ThisProcesssTableHoldsItsRootAndItsTemporaryFolder)
{
    const QList<MountRecord> table = ReadMountTable();
    ASSERT_FALSE(table.isEmpty());
    QTemporaryDir dir;
    const QString real = QDir(dir.path()).canonicalPath();
    const std::optional<MountRecord> mount = MountHolding(table, real);
    ASSERT_TRUE(mount);
    EXPECT_TRUE(IsComponentPrefix(mount->MountPoint, real));
    EXPECT_EQ(MountHolding(table, "/")->MountPoint, "/");
}

TEST(VolumeLabelTest, ALinkNameGivesTheLabelWithUdevsEscapesRead)
{
    EXPECT_EQ(LabelOfLinkName("PSPSTICK"), "PSPSTICK");
    EXPECT_EQ(LabelOfLinkName("PSP\\x20STICK"), "PSP STICK");
    EXPECT_EQ(LabelOfLinkName("a\\x2fb"), "a/b");
    EXPECT_EQ(LabelOfLinkName("caf\\xc3\\xa9"), QString::fromUtf8("café"));
    EXPECT_EQ(LabelOfLinkName("\\xZZ\\x2"), "\\xZZ\\x2");
    // A file system mounted from a file or a share has no device listed by label.
    EXPECT_EQ(VolumeLabelOf("/tmp/stick.img"), "");
    EXPECT_EQ(VolumeLabelOf("server:/export"), "");
}

}  // namespace
}  // namespace clipora
