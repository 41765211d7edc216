#include "process/MachineShare.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sched.h>

namespace clipora {

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

std::optional<std::int64_t> AvailableMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "MemAvailable:    8021212 kB"
    for (const QByteArray& line : meminfo.readAll().split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool number = false;
        const std::int64_t kilobytes = fields.value(1).toLongLong(&number);
        if (number && kilobytes > 0 && fields.value(2) == "kB")
            return kilobytes * 1024;
    }
    return std::nullopt;
}

}  // namespace clipora
