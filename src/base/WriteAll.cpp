#include "base/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace clipora {

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    return WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace clipora
