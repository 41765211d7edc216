/*
 * Reads one thread's state from /proc and reduces it to whether it can run; a failed open, read or
 * parse ends in the default sample, whose Known is false.
 */
#include "volumedoor/ThreadSample.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace clipora {

ThreadSample ThreadSampleOf(const QByteArray& stat)
{
    // The last parenthesis ends the command name even when the name holds some: "7 (a) b) S 1"
    // gives 'S', known but not runnable.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size() || stat.at(close + 1) != ' ')
        return {};
    const char state = stat.at(close + 2);
    if (state < 'A' || state > 'z')
        return {};
    return {true, state == 'R'};
}

ThreadSample SampleThread(int tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", tid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // The state comes within the first few hundred bytes, after a command name of 64 at most.
    char buffer[512];
    ssize_t got = 0;
    do
        got = ::read(fd, buffer, sizeof buffer);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    return got > 0 ? ThreadSampleOf(QByteArray(buffer, got)) : ThreadSample();
}

}  // namespace clipora
