#include "media/FileSizeOf.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipora {

std::int64_t FileSizeOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw FileSizeError(QStringLiteral("I/O error: cannot open \"%1\": %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(error)))
                                .toStdString());
    }
    struct stat info {};
    const bool statted = ::fstat(fd, &info) == 0;
    const int error = errno;
    ::close(fd);
    if (!statted) {
        throw FileSizeError(QStringLiteral("I/O error: cannot read the size of \"%1\": %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(error)))
                                .toStdString());
    }
    return static_cast<std::int64_t>(info.st_size);
}

}  // namespace clipora
