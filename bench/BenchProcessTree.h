// The processes below the benchmark as /proc shows them: who descends from whom, what each one
// runs, how much memory it holds and how much processor time it has had. Read with plain system
// calls, since a sampler reads them every few milliseconds beside the work it measures.
#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace clipora::bench {

// One process as its /proc/<pid>/stat tells it.
struct ProcessEntry {
    pid_t Pid = 0;
    pid_t Parent = 0;
    pid_t Group = 0;
    char State = '?';
    // With the number, tells a process from a later one that was given the same number.
    unsigned long long StartTicks = 0;
    unsigned long long CpuTicks = 0;   // user and system time, in clock ticks

    bool SameProcess(const ProcessEntry& other) const { return Pid == other.Pid && StartTicks == other.StartTicks; }
};

// The whole of a small /proc file; empty when it cannot be read (the process has ended).
inline std::string ReadProcFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

inline std::optional<ProcessEntry> ReadProcess(pid_t pid)
{
    const std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name is in parentheses and may itself hold blanks and parentheses.
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= text.size())
        return std::nullopt;
    std::vector<std::string> fields;   // fields[0] is the state, the third field of the file
    std::size_t at = nameEnd + 2;
    while (at < text.size() && fields.size() < 20) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() < 20 || fields[0].empty())
        return std::nullopt;
    ProcessEntry entry;
    entry.Pid = pid;
    entry.State = fields[0][0];
    entry.Parent = static_cast<pid_t>(std::strtol(fields[1].c_str(), nullptr, 10));
    entry.Group = static_cast<pid_t>(std::strtol(fields[2].c_str(), nullptr, 10));
    entry.CpuTicks = std::strtoull(fields[11].c_str(), nullptr, 10) + std::strtoull(fields[12].c_str(), nullptr, 10);
    entry.StartTicks = std::strtoull(fields[19].c_str(), nullptr, 10);
    return entry;
}

// Every process of the system, from one pass over /proc.
inline std::vector<ProcessEntry> AllProcesses()
{
    std::vector<ProcessEntry> processes;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return processes;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        if (const std::optional<ProcessEntry> process = ReadProcess(static_cast<pid_t>(pid)))
            processes.push_back(*process);
    }
    ::closedir(proc);
    return processes;
}

// The processes below `root` (its children, theirs, ...), ended ones not yet reaped included.
inline std::vector<ProcessEntry> DescendantsOf(pid_t root, const std::vector<ProcessEntry>& processes)
{
    std::vector<ProcessEntry> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const ProcessEntry& process : processes) {
            if (process.Parent == parent && process.Pid != root) {
                found.push_back(process);
                parents.push_back(process.Pid);
            }
        }
    }
    return found;
}

inline std::vector<ProcessEntry> DescendantsOf(pid_t root)
{
    return DescendantsOf(root, AllProcesses());
}

// `process` as it is now, while it is still the same process under the same parent, running or
// ended and waiting for that parent to reap it; nothing once it is gone, or handed to another
// parent (the system's init) when its own ended. Far cheaper than a pass over /proc.
inline std::optional<ProcessEntry> StillUnderItsParent(const ProcessEntry& process)
{
    const std::optional<ProcessEntry> now = ReadProcess(process.Pid);
    if (!now || !now->SameProcess(process) || now->Parent != process.Parent)
        return std::nullopt;
    return now;
}

// The memory the process holds in RAM now (its resident set); 0 once it has ended.
inline long long ResidentBytes(pid_t pid)
{
    const std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/statm");
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return 0;
    return std::strtoll(text.c_str() + blank + 1, nullptr, 10) * ::sysconf(_SC_PAGESIZE);
}

// The arguments the process runs with; empty once it has ended.
inline QStringList CommandLineOf(pid_t pid)
{
    const std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/cmdline");
    QStringList arguments;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\0', at), text.size());
        arguments << QString::fromLocal8Bit(text.data() + at, static_cast<qsizetype>(end - at));
        at = end + 1;
    }
    return arguments;
}

inline double CpuSeconds(const ProcessEntry& process)
{
    return static_cast<double>(process.CpuTicks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Whether the arguments are an FFmpeg conversion into a PSP video (not a picture, not a probe).
inline bool PspConversion(const QStringList& arguments)
{
    if (arguments.isEmpty() || !arguments.first().endsWith("/ffmpeg"))
        return false;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == "-f" && arguments.at(i + 1) == "psp")
            return true;
    }
    return false;
}

}  // namespace clipora::bench
