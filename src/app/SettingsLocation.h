// Where "Clipora.ini" lives. A program folder the user may write keeps the file next to the
// program, as a build-folder run always has; an installed program folder belongs to root, so
// there the file moves to the user's configuration folder, where writing it can succeed.
#pragma once

#include <QString>

namespace clipora {

// The settings file for a program folder (ending in "/") and the user's environment:
// `configHome` is XDG_CONFIG_HOME and `home` is HOME as they stand, empty when unset.
// - A writable program folder: the folder + "Clipora.ini".
// - Otherwise `configHome` + "/Clipora/Clipora.ini", or, when `configHome` is empty or not an
//   absolute path (such a value is to be ignored), `home` + "/.config/Clipora/Clipora.ini".
// - With neither an absolute `configHome` nor an absolute `home` there is no better place than
//   the program folder; writing there then fails without a word, as it always has.
QString SettingsFilePath(const QString& appFolder, bool appFolderWritable, const QString& configHome,
                         const QString& home);

// Whether the current user may create and replace files in `folder`. Asks the system instead of
// trying, so nothing is ever left behind; a missing folder or a read-only file system gives false.
bool FolderCanBeWritten(const QString& folder);

// Creates the folder that will hold `settingsFile` when it is missing. New folders are private to
// the user (0700), as configuration folders should be. Gives whether the folder exists afterwards.
bool MakeSettingsFolder(const QString& settingsFile);

}  // namespace clipora
