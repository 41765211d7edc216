/*
 * Makes a folder unwritable or small for a test and undoes it when the object goes. Each
 * constructor picks its way by the effective user and records in Used or Mounted whether it
 * worked; the undoing relies on that record alone, so tests should look at it before they count on
 * the effect.
 */
#include "support/TestMounts.h"

#include "support/PrivateMountNamespace.h"

#include <QFile>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace clipora::test {

namespace {

bool MountReadOnly(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // Binding the folder onto itself makes it a mount of its own. The read-only flag needs the
    // second call, as Linux ignores it on the first bind.
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
        return true;
    ::umount2(path.constData(), MNT_DETACH);
    return false;
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(QString folder) : Folder(std::move(folder))
{
    if (::geteuid() == 0) {
        if (InPrivateMountNamespace() && MountReadOnly(Folder))
            Used = How::ReadOnlyMount;
        // Without the private namespace or the mount, Used stays None and the folder stays
        // writable.
        return;
    }
    OldPermissions = QFile::permissions(Folder);
    if (QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther))
        Used = How::PermissionBits;
}

void ReadOnlyFolder::Release()
{
    if (Used == How::ReadOnlyMount)
        ::umount2(QFile::encodeName(Folder).constData(), MNT_DETACH);
    else if (Used == How::PermissionBits)
        QFile::setPermissions(Folder, OldPermissions);
    // Makes a second call, such as the destructor's after an early Release, do nothing.
    Used = How::None;
}

SmallFileSystem::SmallFileSystem(QString folder, std::size_t bytes) : Folder(std::move(folder))
{
    if (::geteuid() != 0 || !InPrivateMountNamespace())
        return;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    Mounted = ::mount("tmpfs", QFile::encodeName(Folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                      options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (Mounted)
        ::umount2(QFile::encodeName(Folder).constData(), MNT_DETACH);
}

}  // namespace clipora::test
