#include "process/PipeReader.h"

#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace clipora {

std::uint32_t BytesWaiting(int fd)
{
    if (fd < 0)
        return 0;
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0)
        return 0;
    return static_cast<std::uint32_t>(waiting);
}

PipeReadResult ReadPipeChunks(int fd, std::uint32_t chunkSize)
{
    PipeReadResult result;
    // A read is only issued for bytes already waiting, so the caller never stalls on the
    // converter. A zero chunk could never fill and would spin while bytes wait.
    if (chunkSize == 0 || BytesWaiting(fd) == 0)
        return result;

    std::vector<char> buffer(static_cast<std::size_t>(chunkSize) + 1, '\0');
    for (;;) {
        ssize_t count = ::read(fd, buffer.data(), chunkSize);
        ++result.Reads;
        if (count < 0)
            count = 0;
        if (count > 0) {
            buffer[static_cast<std::size_t>(count)] = '\0';
            // Each chunk replaces the previous one as the last; all of them stay in All.
            result.Text = QString::fromLocal8Bit(buffer.data(),
                                                 static_cast<qsizetype>(std::strlen(buffer.data())));
            result.All += result.Text;
        }
        if (static_cast<std::uint32_t>(count) != chunkSize || BytesWaiting(fd) == 0)
            break;
    }
    return result;
}

}  // namespace clipora
