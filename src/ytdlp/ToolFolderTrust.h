// Whether Clipora's own tool folder may be trusted with programs that Clipora runs: only when no
// one but the user can put a program there. A folder that another user can write into, or a link
// that points somewhere else, is left alone: its copies are not run and nothing is fetched into it.
#pragma once

#include <QString>

namespace clipora {

enum class FolderTrust {
    Trusted,      // a folder (no link) owned by the user, writable by no one else
    Missing,      // nothing there yet: a fetch may make it, private to the user
    NotAFolder,   // a file of some other kind stands there
    Untrusted,    // a link, or a folder of another owner or writable by group or others
};

// How far `folder` (a trailing "/" is allowed) may be trusted. The folder itself is opened without
// following a link and its owner and permissions are read from what was opened, so a link put in
// its place is never taken for the folder.
FolderTrust ToolFolderTrust(const QString& folder);

// The log line for a job that leaves the copies in `folder` unused.
QString UntrustedToolFolderLine(const QString& folder);

}  // namespace clipora
