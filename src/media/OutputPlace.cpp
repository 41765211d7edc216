#include "media/OutputPlace.h"

#include "media/PspVolume.h"
#include "volumedoor/MountTable.h"

#include <QDir>
#include <QFileInfo>

namespace clipora {

OutputPlace OutputPlaceFor(const QString& chosenFolder, bool mp3)
{
    const QList<MountRecord> table = ReadMountTable();
    const QString resolved = ResolvedFolder(chosenFolder);
    const QList<VolumeRecord> volume = VolumeHolding(table, resolved);
    OutputPlace place;
    place.Folder = chosenFolder;
    if (mp3) {
        if (const std::optional<QString> music = MakePspMusicFolder(resolved, volume)) {
            place.Folder = *music;
            place.MusicFolder = true;
        }
    } else if (const std::optional<QString> video = PspVideoFolderFor(resolved, volume)) {
        // When the video folder cannot be made the chosen folder is kept, and the job reports its
        // own failure there.
        if (QFileInfo(*video).isDir() || QDir().mkdir(*video))
            place.Folder = *video;
    }
    place.CanonicalFolder = QFileInfo(place.Folder).canonicalFilePath();
    const QString real = place.CanonicalFolder.isEmpty() ? QDir::current().absoluteFilePath(place.Folder)
                                                         : place.CanonicalFolder;
    // A link to the stick's video folder is the video folder too.
    place.PictureBeside = !mp3 && IsPspVideoFolder(real, volume);
    place.OnFat = PathIsOnFat(table, real);
    return place;
}

}  // namespace clipora
