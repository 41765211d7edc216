#include "media/PspVolume.h"

#include <algorithm>

#include "base/Text.h"
#include "volumedoor/VolumeLabel.h"

#include <QDir>
#include <QFileInfo>

namespace clipora {

namespace {

const QString PspFolder = QStringLiteral("PSP");
const QString VideoFolder = QStringLiteral("VIDEO");
const QString MusicFolder = QStringLiteral("MUSIC");

// The folder among `folders` named `name` exactly, else in another letter case; empty when none.
QString FolderNamed(const QStringList& folders, const QString& name)
{
    if (folders.contains(name))
        return name;
    for (const QString& folder : folders) {
        if (folder.compare(name, Qt::CaseInsensitive) == 0)
            return folder;
    }
    return {};
}

QString InRoot(const VolumeRecord& volume, const QString& name)
{
    return volume.RootPath + (EndsWithDelimiter(volume.RootPath) ? QString() : PathDelimiter) + name;
}

QStringList FoldersIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// exFAT through FUSE, and NTFS, mount as this type; a stick may be one of them.
bool MayBeMemoryStick(const QByteArray& fileSystemType)
{
    return IsFatFileSystem(fileSystemType) || fileSystemType == "fuseblk";
}

}  // namespace

QString ResolvedFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? folder : canonical;
}

bool FolderIsOnFat(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    return PathIsOnFat(ReadMountTable(), QDir::current().absoluteFilePath(ResolvedFolder(folder)));
}

bool MayBeStickRoot(const MountRecord& mount)
{
    return mount.Root == QStringLiteral("/") && MayBeMemoryStick(mount.FileSystemType);
}

QList<MountRecord> StickMounts(const QList<MountRecord>& table)
{
    QList<MountRecord> sticks;
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (!MayBeStickRoot(table[i]))
            continue;
        const QString point = QDir::cleanPath(table[i].MountPoint);
        const bool covered = std::any_of(table.begin() + i + 1, table.end(), [&](const MountRecord& later) {
            return QDir::cleanPath(later.MountPoint) == point;
        });
        if (!covered)
            sticks.append(table[i]);
    }
    return sticks;
}

VolumeRecord ReadVolume(const MountRecord& mount)
{
    VolumeRecord volume;
    volume.RootPath = mount.MountPoint;
    volume.FileSystemType = mount.FileSystemType;
    if (!MayBeStickRoot(mount))
        return volume;
    volume.Label = VolumeLabelOf(mount.Source);
    volume.RootFolders = FoldersIn(volume.RootPath);
    if (IsPspVolume(volume))
        volume.PspFolders = FoldersIn(InRoot(volume, PspFolderName(volume)));
    return volume;
}

QList<VolumeRecord> VolumeHolding(const QList<MountRecord>& table, const QString& resolved)
{
    const std::optional<MountRecord> mount = MountHolding(table, resolved);
    if (!mount)
        return {};
    return {ReadVolume(*mount)};
}

QString PspFolderName(const VolumeRecord& volume)
{
    return FolderNamed(volume.RootFolders, PspFolder);
}

bool IsPspVolume(const VolumeRecord& volume)
{
    return !PspFolderName(volume).isEmpty();
}

QString VideoFolderOf(const VolumeRecord& volume)
{
    const QString existing = FolderNamed(volume.RootFolders, VideoFolder);
    return InRoot(volume, existing.isEmpty() ? VideoFolder : existing);
}

QString MusicFolderOf(const VolumeRecord& volume)
{
    const QString psp = PspFolderName(volume);
    if (psp.isEmpty())
        return {};
    const QString existing = FolderNamed(volume.PspFolders, MusicFolder);
    return InRoot(volume, psp) + PathDelimiter + (existing.isEmpty() ? MusicFolder : existing);
}

bool HasVideoFolder(const VolumeRecord& volume)
{
    return !FolderNamed(volume.RootFolders, VideoFolder).isEmpty();
}

QString PspSidebarLabel(const VolumeRecord& volume)
{
    return QStringLiteral("PSP (%1)").arg(volume.Label.isEmpty() ? volume.RootPath : volume.Label);
}

QList<PspPlace> PspPlaces(const QList<VolumeRecord>& volumes)
{
    QList<PspPlace> places;
    for (const VolumeRecord& volume : volumes) {
        if (IsPspVolume(volume))
            places.append({HasVideoFolder(volume) ? VideoFolderOf(volume) : volume.RootPath, PspSidebarLabel(volume)});
    }
    return places;
}

namespace {

// The folders of a stick a chosen folder may stand for.
enum class StickFolder { Root, Psp, Video };

struct ChosenOnStick {
    const VolumeRecord* Volume = nullptr;
    StickFolder Folder = StickFolder::Root;
};

// Which of the handheld's folders on which PSP volume `chosenFolder` is: the root as written (after
// "." and ".." and doubled or trailing "/" are resolved), the folders below it in any letter case,
// as FAT has them.
std::optional<ChosenOnStick> ChosenStickFolder(const QString& chosenFolder, const QList<VolumeRecord>& volumes)
{
    if (chosenFolder.isEmpty())
        return std::nullopt;
    const QString chosen = QDir::cleanPath(chosenFolder);
    for (const VolumeRecord& volume : volumes) {
        if (!IsPspVolume(volume))
            continue;
        const QString root = QDir::cleanPath(volume.RootPath);
        if (chosen == root)
            return ChosenOnStick{&volume, StickFolder::Root};
        const QString inRoot = EndsWithDelimiter(root) ? root : root + PathDelimiter;
        if (!chosen.startsWith(inRoot))
            continue;
        const QString rest = chosen.mid(inRoot.size());
        if (rest.compare(PspFolder, Qt::CaseInsensitive) == 0)
            return ChosenOnStick{&volume, StickFolder::Psp};
        if (rest.compare(VideoFolder, Qt::CaseInsensitive) == 0)
            return ChosenOnStick{&volume, StickFolder::Video};
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> PspVideoFolderFor(const QString& chosenFolder, const QList<VolumeRecord>& volumes)
{
    const std::optional<ChosenOnStick> chosen = ChosenStickFolder(chosenFolder, volumes);
    if (!chosen || chosen->Folder == StickFolder::Video)
        return std::nullopt;
    return VideoFolderOf(*chosen->Volume);
}

std::optional<QString> PspMusicFolderFor(const QString& chosenFolder, const QList<VolumeRecord>& volumes)
{
    const std::optional<ChosenOnStick> chosen = ChosenStickFolder(chosenFolder, volumes);
    if (!chosen)
        return std::nullopt;
    return MusicFolderOf(*chosen->Volume);
}

std::optional<QString> MakePspMusicFolder(const QString& chosenFolder, const QList<VolumeRecord>& volumes)
{
    const std::optional<QString> music = PspMusicFolderFor(chosenFolder, volumes);
    if (music && !QFileInfo(*music).isDir())
        QDir().mkdir(*music);
    return music;
}

bool IsPspVideoFolder(const QString& folder, const QList<VolumeRecord>& volumes)
{
    if (folder.isEmpty())
        return false;
    const QString cleaned = QDir::cleanPath(folder);
    return std::any_of(volumes.begin(), volumes.end(), [&](const VolumeRecord& volume) {
        return IsPspVolume(volume) && QDir::cleanPath(VideoFolderOf(volume)).compare(cleaned, Qt::CaseInsensitive) == 0;
    });
}

namespace {

// The volume holding the folder the user chose, or dropped, as the mount table has it now.
QList<VolumeRecord> VolumeOfChosen(const QString& resolved)
{
    return VolumeHolding(ReadMountTable(), resolved);
}

}  // namespace

QString OutputFolderFor(const QString& chosenFolder)
{
    const QString resolved = ResolvedFolder(chosenFolder);
    const std::optional<QString> video = PspVideoFolderFor(resolved, VolumeOfChosen(resolved));
    if (!video)
        return chosenFolder;
    if (QFileInfo(*video).isDir() || QDir().mkdir(*video))
        return *video;
    return chosenFolder;
}

std::optional<QString> MusicFolderFor(const QString& chosenFolder)
{
    const QString resolved = ResolvedFolder(chosenFolder);
    return MakePspMusicFolder(resolved, VolumeOfChosen(resolved));
}

QString DroppedOutputFolder(const QString& droppedFolder)
{
    const QString resolved = ResolvedFolder(droppedFolder);
    const std::optional<QString> video = PspVideoFolderFor(resolved, VolumeOfChosen(resolved));
    return video && QFileInfo(*video).isDir() ? *video : droppedFolder;
}

}  // namespace clipora
