// A PSP's Memory Stick among the mounted volumes: the stick in a card reader, or the handheld in USB
// mode. It is a FAT volume whose root holds a folder named PSP (in any letter case); the handheld
// reads its H.264 videos (480 x 272, system software 3.30 and later) from the folder VIDEO at the
// root, and its music from MUSIC in the PSP folder (and one level of folders there, each shown as a
// group). The decisions are pure functions over volume records. The records are made from the mount
// table, which asks no volume, and only the volume in question is looked into: the one holding the
// chosen folder, or each stick the pickers offer; a stick, share or network mount that has stopped
// answering holds up no question about another. They are read when a choice is made, never on a
// timer, and on the door's worker: even the one volume may not answer.
#pragma once

#include "volumedoor/MountTable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace clipora {

// One mounted volume, as far as finding a PSP goes.
struct VolumeRecord {
    QString RootPath;             // the mount point, without a trailing "/" (but "/" itself)
    QString Label;                // the volume's label; empty when it has none
    QByteArray FileSystemType;    // as the mount table says: "vfat", "fuse.fusefat", "ext4", ...
    QStringList RootFolders;      // the folders at the root; only read for a volume that may be a stick
    QStringList PspFolders;       // the folders in its PSP folder; only read for a PSP volume
};

// IsFatFileSystem, whether a file system of a type keeps FAT's rules for names, is the mount table's.

// Whether the volume holding `folder` (its links resolved) is a FAT one, by the mount table: no
// volume is asked but the folder's own, to resolve it.
bool FolderIsOnFat(const QString& folder);

// Whether `mount` may be a stick's root: the whole of a FAT volume, or of a FUSE block device, which
// exFAT sticks may be. A folder of a volume mounted elsewhere (a bind mount) is not its root.
bool MayBeStickRoot(const MountRecord& mount);

// The mounts of `table` that may be a stick's root and are seen at their mount point (not covered
// by a later mount there), in the table's order.
QList<MountRecord> StickMounts(const QList<MountRecord>& table);

// The record of the volume mounted as `mount`: for one that may be a stick's root, its label and
// root folders, and the folders in its PSP folder when it has one; for any other, its mount point
// and type alone. Only this volume is looked into.
VolumeRecord ReadVolume(const MountRecord& mount);

// The volume holding the folder `resolved` (links resolved, absolute) by `table`, read as
// ReadVolume reads it; none when the table has no mount for it.
QList<VolumeRecord> VolumeHolding(const QList<MountRecord>& table, const QString& resolved);

// `folder` with its links resolved, as the mount table names the volumes; as given when it cannot
// be resolved (it is missing).
QString ResolvedFolder(const QString& folder);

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

// MakePspMusicFolder over the volume holding the folder the user chose, now (a link to the stick,
// or a relative path, leads to the same volume).
std::optional<QString> MusicFolderFor(const QString& chosenFolder);

// Whether `folder` is the video folder of a PSP among `volumes` (in any letter case, as FAT has it),
// where the handheld's list shows each video with a picture of its own.
bool IsPspVideoFolder(const QString& folder, const QList<VolumeRecord>& volumes);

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
