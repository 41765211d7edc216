// Where the outside tools of a watch-page job (yt-dlp and its JavaScript runtime, deno) are
// looked for: next to the program, then in the folder where Clipora keeps copies of its own, then
// on the search path.
#pragma once

#include <QString>

namespace clipora {

enum class ToolOrigin { None, NextToProgram, OwnCopy, SearchPath };

struct FoundTool {
    QString Path;                         // empty when there is none
    ToolOrigin Origin = ToolOrigin::None;

    bool operator==(const FoundTool&) const = default;
};

// The executable `name` in `appFolder` (ending in "/"), else in `ownToolFolder` (ending in "/";
// empty for none) when that folder is Trusted (ToolFolderTrust), else the first in an absolute
// folder of `searchPath` (a PATH-style list).
FoundTool LocateTool(const QString& name, const QString& appFolder, const QString& ownToolFolder,
                     const QString& searchPath);

// The folder of Clipora's own tool copies, ending in "/": `dataHome` (XDG_DATA_HOME as it stands,
// empty when unset) + "/Clipora/", or, when that is empty or not absolute (such a value is to be
// ignored), `home` + "/.local/share/Clipora/". Empty when neither is absolute: there is then no
// place for copies of our own.
QString OwnToolFolder(const QString& dataHome, const QString& home);

// The same from this program's environment.
QString OwnToolFolderFromEnvironment();

}  // namespace clipora
