// A new file written under a temporary name in the folder where it will live, private while it is
// written, and put in place of the old one only in one step, so that a reader sees either the old
// file or the whole new one, and a failure or a crash at any point leaves the old one as it was.
#pragma once

#include <QString>

namespace clipora {

class AtomicFile {
public:
    // Creates ".<stem>-XXXXXX" in `folder` (ending in "/"), new only, mode 0600. Check IsOpen; on
    // failure Error says why (the system's words).
    AtomicFile(const QString& folder, const QString& stem);
    // Removes the temporary file unless it was installed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool IsOpen() const { return Fd >= 0; }
    int Descriptor() const { return Fd; }
    const QString& TemporaryPath() const { return Path; }
    const QString& Error() const { return LastError; }

    // Writes what is buffered to the disk and closes the file with `mode` (0755 for a program);
    // a full disk shows here at the latest. False with Error set on failure.
    bool Finish(unsigned mode);

    // Renames the finished file over `target` (in the same folder) and makes the rename itself
    // durable. False with Error set on failure; the old `target` is then untouched.
    bool InstallAs(const QString& target);

private:
    bool Fail();

    QString Folder;
    QString Path;
    int Fd = -1;
    bool Installed = false;
    QString LastError;
};

}  // namespace clipora
