// Where a job writes when the user chose a folder: the folder itself, or, for a PSP's stick, the
// folder the handheld plays from. Decided on the door's worker for the chosen folder alone: the
// mount table says which volume holds it, and only that volume is looked into.
#pragma once

#include <QString>

namespace clipora {

struct OutputPlace {
    // The folder the job writes into: the stick's video folder for its root or PSP folder, its music
    // folder for an MP3 (each made when missing), else the chosen folder as given.
    QString Folder;
    // Each video gets the picture the handheld's list shows beside it: Folder is a stick's video
    // folder.
    bool PictureBeside = false;
    // Folder is a stick's music folder, where a playlist's MP3s go into a group of their own.
    bool MusicFolder = false;
    // Folder lies on a FAT volume, whose rules for names and largest file apply.
    bool OnFat = false;
    // Folder with its links resolved (realpath); empty when it cannot be resolved (it is missing).
    QString CanonicalFolder;

    bool operator==(const OutputPlace&) const = default;
};

// The place for a job of the folder `chosenFolder` (`mp3`: an MP3 job's). Asks the volume holding
// that folder only; call it on the door's worker of that folder.
OutputPlace OutputPlaceFor(const QString& chosenFolder, bool mp3);

}  // namespace clipora
