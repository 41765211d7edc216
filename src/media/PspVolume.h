// A PSP's Memory Stick among the mounted volumes: the stick in a card reader, or the handheld in USB
// mode. It is a FAT volume whose root holds a folder named PSP (in any letter case); the handheld
// reads its H.264 videos (480 x 272, system software 3.30 and later) from the folder VIDEO at the
// root, and its music from MUSIC in the PSP folder (and one level of folders there, each shown as a
// group). The decisions are pure functions over volume records; ReadVolumes() makes the records from
// the real mounts, and is called when a choice is made, never on a timer.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace clipora {

// One mounted volume, as far as finding a PSP goes.
struct VolumeRecord {
    QString RootPath;             // the mount point, without a trailing "/" (but "/" itself)
    QString Label;                // the volume's label; empty when it has none
    QByteArray FileSystemType;    // as the mount table says: "vfat", "fuse.fusefat", "ext4", ...
    std::int64_t BytesAvailable = -1;
    QStringList RootFolders;      // the folders at the root; only read for a volume that may be a stick
    QStringList PspFolders;       // the folders in its PSP folder; only read for a PSP volume
};

// Whether a file system of this type keeps FAT's rules for names (every Memory Stick is FAT).
bool IsFatFileSystem(const QByteArray& fileSystemType);

// Whether the volume holding `folder` is a FAT one.
bool FolderIsOnFat(const QString& folder);

// The name the PSP folder has at the root ("PSP", "psp", ...); empty when the volume has none.
QString PspFolderName(const VolumeRecord& volume);
bool IsPspVolume(const VolumeRecord& volume);

// The handheld's video folder on `volume`: an existing one in whatever letter case it was made,
// else "<root>/VIDEO".
QString VideoFolderOf(const VolumeRecord& volume);
bool HasVideoFolder(const VolumeRecord& volume);

// The handheld's music folder on a PSP volume: "<root>/<PSP folder as named>/MUSIC", an existing
// MUSIC folder in whatever letter case it was made; empty for a volume without a PSP folder.
QString MusicFolderOf(const VolumeRecord& volume);

// The side-bar text for the stick: "PSP (<label>)", or "PSP (<mount point>)" without a label.
QString PspSidebarLabel(const VolumeRecord& volume);

// A folder the pickers offer for a stick, and the text it is shown with.
struct PspPlace {
    QString Folder;
    QString Label;
};

// One place per PSP volume: its video folder, or its root while it has none yet (choosing the root
// still means the video folder, made at Convert).
QList<PspPlace> PspPlaces(const QList<VolumeRecord>& volumes);

// When `chosenFolder` is the root of a PSP volume or the PSP folder on it, the video folder it
// stands for; nothing for every other folder. The root is matched as written (after "." and ".."
// and doubled or trailing "/" are resolved); the PSP folder in any letter case, as FAT does.
std::optional<QString> PspVideoFolderFor(const QString& chosenFolder, const QList<VolumeRecord>& volumes);

// When `chosenFolder` is the root of a PSP volume, its PSP folder or its video folder (what
// OutputFolderFor makes of the first two), the stick's music folder (MusicFolderOf), where an MP3 of
// the stick goes; nothing for every other folder. Matched as PspVideoFolderFor matches, the video
// folder in any letter case too, whether it exists yet or not.
std::optional<QString> PspMusicFolderFor(const QString& chosenFolder, const QList<VolumeRecord>& volumes);

// The same, with the music folder made when missing (the PSP folder is there: it makes the stick a
// PSP's). When it cannot be made the path is given all the same, so that writing into it fails
// and names it, rather than an MP3 landing where the handheld never looks.
std::optional<QString> MakePspMusicFolder(const QString& chosenFolder, const QList<VolumeRecord>& volumes);

// MakePspMusicFolder over the mounted volumes now, for the folder the user chose (a link to the
// stick, or a relative path, leads to the same volume).
std::optional<QString> MusicFolderFor(const QString& chosenFolder);

// Whether `folder` is the video folder of a PSP among `volumes` (in any letter case, as FAT has it),
// where the handheld's list shows each video with a picture of its own.
bool IsPspVideoFolder(const QString& folder, const QList<VolumeRecord>& volumes);

// The mounted volumes now. The roots of FAT volumes (and of FUSE block devices, which exFAT
// sticks may be) are listed, and the PSP folder of a stick; no other volume is looked into, so a
// dead network mount cannot hold the window up.
QList<VolumeRecord> ReadVolumes();

// The folder a job writes into when the user chose `chosenFolder`: the video folder of a PSP
// whose root or PSP folder was chosen (made with the usual mode when missing), else the chosen
// folder unchanged. When the video folder cannot be made, the chosen folder is kept and the job
// reports its own failure there.
QString OutputFolderFor(const QString& chosenFolder);

// The folder a drop on the Output box chooses: the video folder of a PSP whose root or PSP folder
// was dropped, when that folder exists; else the dropped folder (Convert maps it still). Nothing is
// made by a drop.
QString DroppedOutputFolder(const QString& droppedFolder);

}  // namespace clipora
