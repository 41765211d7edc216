#include "ytdlp/ToolFolderTrust.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipora {

FolderTrust ToolFolderTrust(const QString& folder)
{
    QString path = folder;
    // A trailing "/" makes the system follow a link in the last place, which is just what is to be
    // caught; the root itself keeps its one "/".
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOTDIR)
            return errno == ENOENT ? FolderTrust::Missing : FolderTrust::Untrusted;
        // A link and a plain file both fail as "not a directory"; the look at which of them it is
        // only chooses the words, neither is used.
        struct stat entry {};
        if (::lstat(name.constData(), &entry) != 0)
            return FolderTrust::Missing;
        return S_ISLNK(entry.st_mode) ? FolderTrust::Untrusted : FolderTrust::NotAFolder;
    }
    struct stat info {};
    const bool read = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!read || !S_ISDIR(info.st_mode))
        return FolderTrust::Untrusted;
    const bool othersMayWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return info.st_uid == ::geteuid() && !othersMayWrite ? FolderTrust::Trusted : FolderTrust::Untrusted;
}

QString UntrustedToolFolderLine(const QString& folder)
{
    return QStringLiteral("Clipora's own tool folder %1 can be changed by other users; its copies are not used.")
        .arg(folder);
}

}  // namespace clipora
