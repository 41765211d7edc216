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

// The recorded video of `outputFolder` with this address and this id (both must match: entries of
// one feed can share an id, and a site can reuse an address for another video) whose output is of
// the kind asked: `mp3` means a FileName ending in ".mp3" (in any case), otherwise any other. Nothing
// when there is none. A missing, unreadable or malformed record reads as empty, and an entry of the
// wrong shape (a field that is no text, a file name that is empty or has a path) as absent; this
// never throws.
// Whether the file is still in the output folder is the caller's question (it may be a slow stick).
std::optional<ConvertedVideo> FindConverted(const QString& recordFolder, const QString& outputFolder,
                                            const QString& address, const QString& id, bool mp3);

// Adds `video` to the record of `outputFolder`, in place of a recorded one with the same address, id
// and kind. The record folder is made when missing (each new level private to the user). A reader
// sees the old record or the whole new one, never a part. Throws std::runtime_error with the reason
// when the record cannot be written; the old record is then as it was.
void RecordConverted(const QString& recordFolder, const QString& outputFolder, const ConvertedVideo& video);

}  // namespace clipora
