/*
 * Gives a playlist its own folder and keeps the playlist file in it up to date. Make reads the old
 * list once, through the door, and the group keeps it unchanged as Before. Each EntryConverted
 * then writes the whole file anew from the names it is given and Before, so a call that fails is
 * made good by the next one that succeeds.
 */
#include "row/MusicGroup.h"

#include "media/FileNames.h"
#include "media/M3uPlaylist.h"
#include "media/PlaylistGroup.h"
#include "stages/JobEnvironment.h"

#include <QDir>
#include <QFile>

namespace clipora {

namespace {

// A group's folder and what its playlist file listed before; no folder when none could be made.
struct GroupFound {
    QString Folder;
    QString PlaylistFile;
    QStringList Before;
};

GroupFound FindGroup(const QString& musicFolder, const QString& title)
{
    GroupFound group;
    group.Folder = MakePlaylistFolder(musicFolder, title);
    // An empty Folder is how failure travels: Make turns it into a null group.
    if (group.Folder.isEmpty())
        return group;
    // The playlist file is named after the folder actually made, not after the title. cleanPath
    // drops a trailing slash, which would leave no last part to take the name from.
    group.PlaylistFile = PlaylistFileName(FileNamePart(QDir::cleanPath(group.Folder)));
    QFile old(QDir(group.Folder).filePath(group.PlaylistFile));
    // A file that cannot be opened, as in a new group, leaves Before empty.
    if (old.open(QIODevice::ReadOnly))
        group.Before = M3uEntries(old.readAll());
    return group;
}

}  // namespace

MusicGroup::MusicGroup(std::shared_ptr<VolumeDoor> door, std::chrono::milliseconds limit, QString folder,
                       QString playlistFile, QStringList before)
    : Door(std::move(door)), Limit(limit), GroupFolder(std::move(folder)), PlaylistFile(std::move(playlistFile)),
      Before(std::move(before))
{
}

void MusicGroup::Make(std::shared_ptr<VolumeDoor> door, std::chrono::milliseconds limit, const QString& musicFolder,
                      const QString& title, VolumeTicket& ticket,
                      std::function<void(std::shared_ptr<MusicGroup> group)> made, std::function<void()> stalled)
{
    ticket = door->Ask<GroupFound>(
        musicFolder, limit, [musicFolder, title] { return FindGroup(musicFolder, title); },
        [door, limit, made, stalled](const VolumeAnswer<GroupFound>& answer) {
            if (answer.Stalled()) {
                stalled();
                return;
            }
            // An answer without a value counts like a folder that could not be made.
            const GroupFound found = answer.Value.value_or(GroupFound{});
            if (found.Folder.isEmpty()) {
                made(nullptr);
                return;
            }
            made(std::make_shared<MusicGroup>(door, limit, found.Folder, found.PlaylistFile, found.Before));
        });
}

void MusicGroup::EntryConverted(const QStringList& names, VolumeTicket& ticket,
                                std::function<void(const QString& line)> told)
{
    // Copies, not `this`: the write is carried out even if the row, and the group with it, is gone
    // by then.
    const QString folder = GroupFolder;
    const QString playlist = PlaylistFile;
    const QStringList before = Before;
    ticket = Door->Commit<QString>(
        folder, Limit,
        [folder, playlist, names, before] {
            // With names a, b and an old list b, c, d of which d was deleted, the file lists a, b,
            // c: b keeps its new place and d is dropped. As Before is never updated, `names` must
            // hold every entry converted so far, not just the latest.
            QStringList listed = names;
            for (const QString& old : before) {
                if (!listed.contains(old) && FileExists(QDir(folder).filePath(old)))
                    listed << old;
            }
            return WriteM3uFile(folder, playlist, M3uText(listed));
        },
        [told](const VolumeAnswer<QString>& answer) {
            // The text WriteM3uFile returns is the reason it failed; an empty one means the file
            // was written.
            if (answer.Stalled())
                told(VolumeStalledLine);
            else if (answer.Value && !answer.Value->isEmpty())
                told(QStringLiteral("The playlist file cannot be written: ") + *answer.Value);
            else
                told(QString());
        });
}

}  // namespace clipora
