// The playlist file of a group folder in a PSP's music folder. The handheld's music player reads
// one .m3u a folder: it plays the files it lists in their order, shows only those, and names the
// group after the playlist file.
//
// The plain form, one file name a line: the player shows each file's own ID3 tags, so the extended
// form's "#EXTINF:<seconds>,<title>" lines would add nothing it shows, and would need lengths a job
// does not always know (the player reads both forms). The names are relative to the folder, as they
// are in it. The text is UTF-8 without a byte-order mark: the folder's names come from Linux in
// UTF-8 and may hold the letters of any script (OutputBaseName keeps them), which no single-byte
// code page holds, and a reader that expects no mark would take one for part of the first name. On
// a volume that refused other letters the names are ASCII (AsciiTitle), which every reading agrees
// on. The lines end in CR LF, as in the playlists of the desktop programs the handheld was made
// for; readers that split at LF alone are meant to drop the CR.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace clipora {

// The playlist's text: each of `fileNames` (names of files in the playlist's folder, in the order
// they are played) on a line of its own. A name that cannot stand on a line as itself is left out:
// an empty or blank one, one holding a line break or a "/" (a file of another folder), one starting
// with "#" (a comment line) or with a byte-order mark (which readers drop); no name Clipora gives
// a file is one of them.
QByteArray M3uText(const QStringList& fileNames);

// The file names a playlist lists, in its order: its lines but blank and comment ("#") lines, each
// without the CR before its LF; a byte-order mark at the start is dropped. The lines of a playlist
// written before, to which a conversion of the same playlist adds.
QStringList M3uEntries(const QByteArray& text);

// Writes `text` as the file `fileName` in `folder`, in place of the one there, in one step: a
// temporary file in the same folder (".playlist-XXXXXX", never taken for a second playlist) is
// written, flushed to the disk and renamed over it, so the player finds the old playlist or the
// whole new one, never half of one, and a failure leaves the old one as it was. Empty when the file
// was written; otherwise why not, in the system's words.
QString WriteM3uFile(const QString& folder, const QString& fileName, const QByteArray& text);

}  // namespace clipora
