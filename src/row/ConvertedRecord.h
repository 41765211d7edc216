// What was already converted into an output folder, so that a playlist (or a row of page addresses)
// converted into the same folder again converts only what is new. Each success is recorded as it
// happens, so a run that is stopped or fails half-way still spares the next one what it finished.
#pragma once

#include <QString>
#include <optional>

namespace clipora {

struct ConvertedVideo {
    QString Address;   // the entry's address as listed (or as typed)
    QString Id;        // the site's video id as the listing gave it; empty when none
    QString Title;     // the title the log names it by
    QString FileName;  // the output's name inside the output folder, without a path
};

// The record of `outputFolder` inside `recordFolder` (Clipora's data folder for these records,
// ending in "/"): one file per output folder, named after the SHA-256 (hex) of the output folder's
// path, so that any path, a stick's too, gives a plain file name. The output folder's path is also
// stored inside the file. Paths are taken as given: the caller passes the same absolute folder each
// time.
QString ConvertedRecordPath(const QString& recordFolder, const QString& outputFolder);

// What a lookup found. A record that is there but cannot be read is told apart from one without
// the video: recording into it now would put one video in place of everything it holds, so the
// caller records nothing that time (RecordConverted refuses to as well).
struct ConvertedLookup {
    // The recorded video; nothing when none is recorded, or when the record cannot be read.
    std::optional<ConvertedVideo> Video;
    // Why the record cannot be read: its path and the system's words ("<path>: Permission
    // denied"). Empty when it was read, and when there is none.
    QString ReadError;
};

// The recorded video of `outputFolder` with this address and this id (both must match: entries of
// one feed can share an id, and a site can reuse an address for another video) whose output is of
// the kind asked: `mp3` means a FileName ending in ".mp3" (in any case), otherwise any other.
// A missing record (its folder too) or a malformed one (no JSON, the wrong shape, another folder's)
// reads as empty, and an entry of the wrong shape (a field that is no text, a file name that is
// empty or has a path) as absent. A record that is there but cannot be opened or read (a folder or
// socket in its place, no permission, no descriptor left, a read that fails) gives ReadError and is
// left as it is. Takes no lock: a record is only ever replaced whole, by a rename, so a reader sees
// the old one or the new one. Never throws.
// Whether the file is still in the output folder is the caller's question (it may be a slow stick).
ConvertedLookup FindConverted(const QString& recordFolder, const QString& outputFolder, const QString& address,
                              const QString& id, bool mp3);

// Adds `video` to the record of `outputFolder`, in place of a recorded one with the same address, id
// and kind. The record folder is made when missing (each new level private to the user). Reading,
// changing and writing the record happen under an exclusive lock (flock) of the file "<record>.lock"
// beside it (made 0600, and kept: removing it would let a process lock a file already replaced), so
// that Clipora processes recording into the same output folder's record at once each add to what
// the others recorded. A reader sees the old record or the whole new one, never a part. Throws
// std::runtime_error with the reason when the record cannot be locked, read (a record that is there
// but cannot be read, as in FindConverted, is not replaced by one holding `video` alone) or
// written; the old record is then as it was.
void RecordConverted(const QString& recordFolder, const QString& outputFolder, const ConvertedVideo& video);

}  // namespace clipora
