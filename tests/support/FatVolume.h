// A small FAT volume made at test time and mounted in user space with fusefat, as a PSP's Memory
// Stick in a card reader is mounted: the kernel of these machines has no vfat driver. The mount
// is made in the test program's mount namespace (see PrivateMountNamespace.h) and undone when the
// object goes.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace clipora::test {

class FatVolume {
public:
    // Why no FAT volume can be mounted on this machine, for GTEST_SKIP; empty when one can.
    static QString Unavailable();

    // A volume of `megabytes` MiB with `rootFolders` made at its root, mounted at once.
    explicit FatVolume(const QStringList& rootFolders, int megabytes = 16);
    ~FatVolume();
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;

    // Whether the volume is mounted; when not, Error says why.
    bool Mounted() const { return IsMounted; }
    QString Error;
    // The mount point, without a trailing "/".
    QString Root() const { return MountPoint; }
    // The file system stops answering, as a stick whose reader hangs does: every call on it that
    // the kernel does not answer from what it keeps waits until Resume (or the object's end) lets it
    // go on. Returns once the file system's process has stopped (Error says when it did not).
    void Stall();
    void Resume();
    // The file system's process, while it runs.
    qint64 DaemonPid() const { return Daemon.processId(); }

private:
    bool Mount();
    void Unmount();

    QTemporaryDir Dir;
    QString Image;
    QString MountPoint;
    QProcess Daemon;
    bool IsMounted = false;
    bool Stalled = false;
};

// A tmpfs of `bytes` mounted over a new folder, in the test program's own mount namespace only;
// unmounted when the object goes.
class SmallTmpfs {
public:
    // Why none can be mounted here, for GTEST_SKIP; empty when one can.
    static QString Unavailable();

    explicit SmallTmpfs(qint64 bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return IsMounted; }
    QString Path() const { return Dir.path(); }

private:
    QTemporaryDir Dir;
    bool IsMounted = false;
};

}  // namespace clipora::test
