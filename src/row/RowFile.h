// One file of a row as the row keeps it, the user's choices each of its jobs starts with, and how
// a row ended.
#pragma once

#include "jobs/JobPlan.h"
#include "stages/JobRequest.h"
#include "ytdlp/YtDlp.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace clipora {

class MusicGroup;

// A local file or a page as the user gave it, or an entry of a playlist that a page of the row
// turned out to be.
struct RowFile {
    QString Input;
    std::optional<ListedEntry> Entry;
    // How many playlists it lies in: a playlist's entry may be a playlist again (a channel lists its
    // tabs), but not without end.
    int Depth = 0;
    // A playlist's entry: the list's title and the entry's place in it (from 1), an MP3's album and
    // track.
    QString Album;
    int Track = 0;
    // The folder its output goes into: the row's, or its playlist's group in a PSP's music folder.
    QString Folder;
    // That group, which lists the entry once it is converted; null for a file in no group.
    std::shared_ptr<MusicGroup> Group;
    // Its output's name in that folder, once it is converted or found converted before.
    QString OutputName;
};

// Where the output of a row goes, as the volumes are when it starts.
struct RowPlace {
    // The folder itself, named as it is (links resolved), so that every spelling of it is the same
    // folder to the record and the door.
    QString Folder;
    // A PSP's video folder: the handheld's list shows each video with a picture of its own beside it.
    bool PictureBeside = false;
    // A PSP's music folder: a playlist's MP3s go into a group of its own there.
    bool MusicFolder = false;
    // FAT's rules apply: a name in any letter case is the same name.
    bool Fat = false;
};

// How a row ended, for the window's notice.
struct RowEnd {
    JobOutcome Outcome = JobOutcome::Failed;   // of its last job
    bool Several = false;                      // the row had more than one file
    QString Summary;                           // "Converted 4 of 5 files."
    QString LastInput;                         // the last file's input
    QString LastOutput;                        // the last job's output
};

// The user's choices as each job of the row starts; a change in the options counts from the next
// job on. The row fills in what it decides: the input, the folder, the entry.
using RowChoices = std::function<JobRequest()>;

}  // namespace clipora
