// Mounts a test lays over one of its folders, for as long as the object lives: read-only, or a
// small file system that fills up. Root writes whatever the permission bits say, so for root both
// are mounts, made only inside the test program's private mount namespace (where they end with the
// program however it ends); anyone else gets the permission bits for read-only, and no small file
// system.
#pragma once

#include <QFileDevice>
#include <QString>
#include <cstddef>

namespace clipora::test {

class ReadOnlyFolder {
public:
    enum class How { None, ReadOnlyMount, PermissionBits };

    explicit ReadOnlyFolder(QString folder);
    ~ReadOnlyFolder() { Release(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    How Used = How::None;
    void Release();

private:
    QString Folder;
    QFileDevice::Permissions OldPermissions;
};

// A tmpfs of `bytes` over `folder` (needs root and the private namespace).
class SmallFileSystem {
public:
    SmallFileSystem(QString folder, std::size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted = false;

private:
    QString Folder;
};

}  // namespace clipora::test
