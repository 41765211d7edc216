// A playlist's group in a PSP's music folder: the folder of its own its MP3s go into (the
// handheld's music player shows each folder there as a group), and its playlist file listing them
// in the playlist's order, rewritten after each entry is converted. Every playlist of a row that
// lands in the music folder has a group of its own.
#pragma once

#include "volumedoor/VolumeDoor.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

namespace clipora {

class MusicGroup {
public:
    MusicGroup(std::shared_ptr<VolumeDoor> door, std::chrono::milliseconds limit, QString folder, QString playlistFile,
               QStringList before);

    // Makes (or finds again) the group of the playlist `title` in `musicFolder` through the door,
    // reading what its playlist file listed before. `made` gets the group, or null when no folder
    // can be made there (its entries then go into the music folder itself); `stalled` when the
    // music folder does not answer. Both only while `ticket` holds the question.
    static void Make(std::shared_ptr<VolumeDoor> door, std::chrono::milliseconds limit, const QString& musicFolder,
                     const QString& title, VolumeTicket& ticket,
                     std::function<void(std::shared_ptr<MusicGroup> group)> made, std::function<void()> stalled);

    const QString& Folder() const { return GroupFolder; }

    // An entry was converted: the playlist file is rewritten with `names` (the files of the row's
    // entries converted so far, in the playlist's order), then what it listed before this row and
    // is still there, as the handheld shows only what it lists. Done even when the row is stopped
    // meanwhile. `told` gets the line saying it could not be written (empty when it was), or the
    // stalled volume's line, while `ticket` holds.
    void EntryConverted(const QStringList& names, VolumeTicket& ticket, std::function<void(const QString& line)> told);

private:
    std::shared_ptr<VolumeDoor> Door;
    std::chrono::milliseconds Limit;
    QString GroupFolder;
    QString PlaylistFile;
    QStringList Before;
};

}  // namespace clipora
