#include "probe/RequestReader.h"

#include <cerrno>
#include <unistd.h>

namespace clipora {

std::optional<QByteArray> RequestReader::Next()
{
    for (;;) {
        if (const qsizetype end = Buffer.indexOf('\0'); end >= 0) {
            QByteArray path = Buffer.left(end);
            Buffer.remove(0, end + 1);
            return path;
        }
        if (Ended)
            return std::nullopt;
        char chunk[4096];
        const ssize_t count = ::read(Fd, chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            Ended = true;
        else
            Buffer.append(chunk, count);
    }
}

}  // namespace clipora
