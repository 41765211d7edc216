// A part of a benchmark run on a few of the processors only: the benchmark's own program started
// again, its processor mask set between the fork and the exec, as `taskset` does. Every thread the
// program then makes and every child it starts inherit that mask from its first instruction on,
// and sched_getaffinity tells the same processors in each of them. A mask set inside a running
// program would bind the calling thread alone: the threads the window already has (Qt's, the
// volumes' workers, the prober's) would keep every processor, and so would what they start.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace clipora::bench {

// The processors this process may run on, in ascending order.
inline std::vector<int> UsableCpus()
{
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    }
    return cpus;
}

// "0-3", "0,2,5": the processors as a list the way the system writes one.
inline QString CpuList(const std::vector<int>& cpus)
{
    QStringList parts;
    for (std::size_t i = 0; i < cpus.size();) {
        std::size_t last = i;
        while (last + 1 < cpus.size() && cpus[last + 1] == cpus[last] + 1)
            ++last;
        parts << (last == i ? QString::number(cpus[i]) : QString("%1-%2").arg(cpus[i]).arg(cpus[last]));
        i = last + 1;
    }
    return parts.join(',');
}

// Runs this program again with `arguments` on `cpus` alone, its output where this one's goes, and
// waits for it; its exit status, -1 when it could not run or did not exit by itself.
inline int RunSelfPinned(const std::vector<int>& cpus, const QStringList& arguments)
{
    // Everything the child needs is made before the fork: between the fork and the exec it only
    // makes system calls.
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus)
        CPU_SET(cpu, &set);
    char program[4096] = {};
    if (::readlink("/proc/self/exe", program, sizeof program - 1) <= 0)
        return -1;
    std::vector<std::string> encoded{program};
    for (const QString& argument : arguments)
        encoded.push_back(QFile::encodeName(argument).toStdString());
    std::vector<char*> argv;
    for (std::string& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (::sched_setaffinity(0, sizeof set, &set) == 0)
            ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace clipora::bench
