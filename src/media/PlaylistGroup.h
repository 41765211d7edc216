// The folder in a PSP's music folder that holds the MP3s of one playlist: the handheld's music
// player shows each folder there as a group of its own (one level deep, no more). A playlist
// converted again adds to the group it made before, so the folder's name follows from the
// playlist's title alone and is never numbered.
#pragma once

#include <QString>

namespace clipora {

// The group folder's name: the title under FAT's rules (OutputBaseName with NameRules::Fat), cut
// between characters so that the name, and the playlist file named after it (PlaylistFileName),
// take at most 255 bytes (Linux) and 255 UTF-16 units (FAT); UntitledBaseName when nothing of the
// title passes. The same title always gives the same name.
QString PlaylistFolderName(const QString& playlistTitle);

// The playlist file in a group folder: "<folder name>.m3u", so that the group is shown under the
// same name whether the player names it after the folder or after its playlist file.
QString PlaylistFileName(const QString& folderName);

// The group folder of `playlistTitle` in `musicFolder`, made when missing: named by
// PlaylistFolderName of the title, or, on a volume that refuses that name (some FAT drivers refuse
// every letter beyond ASCII), of its AsciiTitle. Empty when neither is a folder nor can be made
// one (a file of that name stands there, the volume takes nothing).
QString MakePlaylistFolder(const QString& musicFolder, const QString& playlistTitle);

}  // namespace clipora
