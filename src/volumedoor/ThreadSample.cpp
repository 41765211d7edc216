#include "volumedoor/ThreadSample.h"

#include <QList>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace clipora {

namespace {

// The text after "name:" on the line of `name`, without the blanks around it.
std::optional<QByteArray> FieldOf(const QByteArray& status, const QByteArray& name)
{
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(name) && line.size() > name.size() && line.at(name.size()) == ':')
            return line.mid(name.size() + 1).trimmed();
    }
    return std::nullopt;
}

std::optional<std::uint64_t> CountOf(const QByteArray& status, const QByteArray& name)
{
    const std::optional<QByteArray> field = FieldOf(status, name);
    if (!field)
        return std::nullopt;
    bool ok = false;
    const qulonglong count = field->toULongLong(&ok);
    return ok ? std::optional<std::uint64_t>(count) : std::nullopt;
}

}  // namespace

ThreadSample ThreadSampleOf(const QByteArray& status)
{
    const std::optional<QByteArray> state = FieldOf(status, "State");
    const std::optional<std::uint64_t> voluntary = CountOf(status, "voluntary_ctxt_switches");
    const std::optional<std::uint64_t> involuntary = CountOf(status, "nonvoluntary_ctxt_switches");
    if (!state || state->isEmpty() || !voluntary || !involuntary)
        return {};
    return {true, state->at(0) == 'R', *voluntary + *involuntary};
}

ThreadSample SampleThread(int tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/status", tid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // The whole file is about 1.5 KiB; the fields asked for are within it.
    char buffer[8192];
    qsizetype size = 0;
    while (size < static_cast<qsizetype>(sizeof buffer)) {
        const ssize_t got = ::read(fd, buffer + size, sizeof buffer - static_cast<size_t>(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += got;
    }
    ::close(fd);
    return ThreadSampleOf(QByteArray(buffer, size));
}

}  // namespace clipora
