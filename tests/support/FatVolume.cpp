#include "support/FatVolume.h"

#include "support/EventLoop.h"
#include "support/PrivateMountNamespace.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <csignal>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

namespace clipora::test {

namespace {

QString Tool(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : found;
}

// Whether every thread of process `pid` has stopped: a stop signal is only pending until each thread
// has taken it, and a thread still running may answer the file system's next request.
bool AllThreadsStopped(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return false;
    for (const QString& thread : threads) {
        QFile stat(tasks + "/" + thread + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // "pid (name) state ...": the name may hold blanks and parentheses, the state follows the last ")".
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        if (end < 0 || end + 2 >= line.size() || line.at(end + 2) != 'T')
            return false;
    }
    return true;
}

bool MountedAt(const QString& mountPoint)
{
    const QStorageInfo storage(mountPoint);
    return storage.isValid() && storage.rootPath() == mountPoint && storage.fileSystemType() == "fuse.fusefat";
}

}  // namespace

QString FatVolume::Unavailable()
{
    // The one thing a machine may lack for good; the tools come with the project's packages.
    if (!QFileInfo::exists("/dev/fuse"))
        return QStringLiteral("/dev/fuse is missing: FUSE cannot mount a FAT image here");
    return {};
}

FatVolume::FatVolume(const QStringList& rootFolders, int megabytes)
{
    Image = Dir.filePath("stick.img");
    MountPoint = Dir.filePath("stick");
    QFile image(Image);
    if (!QDir().mkdir(MountPoint) || !image.open(QIODevice::WriteOnly) ||
        !image.resize(static_cast<qint64>(megabytes) << 20)) {
        Error = "cannot make the image file " + Image;
        return;
    }
    image.close();
    const ToolRun format = RunToolQuietly(Tool("mkfs.vfat"), {"-n", "PSPSTICK", Image});
    if (!format.Succeeded) {
        Error = format.Failure;
        return;
    }
    if (!Mount())
        return;
    for (const QString& folder : rootFolders) {
        if (!QDir(MountPoint).mkpath(folder)) {
            Error = "cannot make " + folder + " on the volume";
            return;
        }
    }
}

FatVolume::~FatVolume()
{
    Unmount();
}

bool FatVolume::Mount()
{
    // In the foreground, so that the test owns the file system's process and it ends with the test.
    Daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    Daemon.setProcessChannelMode(QProcess::MergedChannels);
    Daemon.start(Tool("fusefat"), {"-f", "-o", "rw+", Image, MountPoint});
    if (!Daemon.waitForStarted(10000)) {
        Error = "fusefat did not start: " + Daemon.errorString();
        return false;
    }
    IsMounted = RunUntil([&] { return MountedAt(MountPoint) || Daemon.state() == QProcess::NotRunning; }, 20000) &&
                MountedAt(MountPoint);
    if (!IsMounted)
        Error = "fusefat did not mount the image: " + QString::fromLocal8Bit(Daemon.readAll());
    return IsMounted;
}

void FatVolume::Stall()
{
    if (Daemon.state() != QProcess::Running || ::kill(static_cast<pid_t>(Daemon.processId()), SIGSTOP) != 0)
        return;
    Stalled = true;
    if (!RunUntil([&] { return AllThreadsStopped(Daemon.processId()); }, 10000))
        Error = QStringLiteral("fusefat did not stop");
}

void FatVolume::Resume()
{
    if (Stalled)
        ::kill(static_cast<pid_t>(Daemon.processId()), SIGCONT);
    Stalled = false;
}

void FatVolume::Unmount()
{
    Resume();
    if (IsMounted)
        RunToolQuietly(Tool("fusermount"), {"-u", MountPoint});
    IsMounted = false;
    if (Daemon.state() != QProcess::NotRunning && !Daemon.waitForFinished(10000)) {
        Daemon.kill();
        Daemon.waitForFinished(5000);
    }
}

QString SmallTmpfs::Unavailable()
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting a tmpfs needs root");
    if (!InPrivateMountNamespace())
        return QStringLiteral("the test program has no mount namespace of its own, so a tmpfs would reach the system");
    return {};
}

SmallTmpfs::SmallTmpfs(qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    IsMounted = Unavailable().isEmpty() &&
                ::mount("tmpfs", QFile::encodeName(Dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.constData()) == 0;
}

SmallTmpfs::~SmallTmpfs()
{
    if (IsMounted)
        ::umount2(QFile::encodeName(Dir.path()).constData(), MNT_DETACH);
}

}  // namespace clipora::test
