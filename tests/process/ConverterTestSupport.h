// Helpers for tests that run the fake converter (or a shell) as a real child process: a scratch
// folder, plan files, the descriptors and children this test process holds, and polling with a
// deadline instead of fixed sleeps.
#pragma once

#include "process/ChildProcess.h"
#include "process/PipeReader.h"

#include <QString>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace clipora::jobtest {

// A folder of its own for one test, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "clipora-jobs-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            Path = made;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return (Path / name).string(); }

    std::filesystem::path Path;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Polls `done` every millisecond until it holds or a generous deadline passes; the deadline only
// keeps a broken test from hanging, it is not a speed requirement.
template <typename Predicate>
bool WaitUntil(Predicate done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Orphans are handed to this test process instead of the system's first process, so the test can
// see how a child whose parent died ended (and its pid stays its own until the test reaps it).
class SubreaperScope {
public:
    SubreaperScope() { Made = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
    ~SubreaperScope() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    SubreaperScope(const SubreaperScope&) = delete;
    SubreaperScope& operator=(const SubreaperScope&) = delete;
    bool Made = false;
};

// Waits for `pid` to end (it must be our child); gives its status, or -1 when it did not end, in
// which case it is killed and reaped so that it does not outlive the test.
inline int WaitForEnd(pid_t pid)
{
    int status = -1;
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return status;
}

// Waits for the child to end and returns its code, or StillActive when it never ended.
inline int WaitForExit(ChildProcess& child)
{
    WaitUntil([&] { return child.Exited(); });
    return child.Exited() ? child.ExitCode() : StillActive;
}

// A descriptor of this test's own, closed when it goes.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : Fd(fd) {}
    ~OwnedFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int Get() const { return Fd; }

private:
    int Fd;
};

// A pidfd for `pid`, taken while the process is known to be the child in question: unlike the
// number, it can never come to mean another process, so "gone" is asked through it.
inline int OpenPidFd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Whether the child behind `pidfd` has been reaped (by anyone): it is neither running nor a zombie.
inline bool Collected(int pidfd)
{
    siginfo_t info{};
    return ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

// Whether this process has no child at all, running or waiting to be reaped. A child of one test
// still there in the next would be taken for that test's own (ChildSpawn's "leaves no child").
inline bool NoChildLeft()
{
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

// The descriptors this process holds, without the one the listing itself uses.
inline std::set<int> OpenDescriptors()
{
    std::set<int> open;
    DIR* listing = ::opendir("/proc/self/fd");
    if (!listing)
        return open;
    const int own = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own)
            open.insert(fd);
    }
    ::closedir(listing);
    return open;
}

inline int CountOpenDescriptors()
{
    return static_cast<int>(OpenDescriptors().size());
}

// The fake converter's command line with the plan passed as its first argument.
inline QStringList FakeCommand(const std::string& planPath, const QStringList& arguments = {})
{
    QStringList argv{QStringLiteral(CLIPORA_FAKE_CONVERTER), QString::fromStdString("--plan=" + planPath)};
    argv += arguments;
    return argv;
}

// How the job starts a converter: both streams in one pipe, a standard input that never ends.
inline ChildOptions ConverterOptions()
{
    ChildOptions options;
    options.MergedOutput = true;
    options.InputNeverEnds = true;
    return options;
}

// The pid written into `path`, or 0 while there is none yet. A shell's "echo $! > file" may be
// read half-written, so its pid counts once the line has ended; the fake converter's report is
// renamed into place whole (`wholeFile`).
inline pid_t PidInFile(const std::string& path, bool wholeFile = false)
{
    const std::string text = ReadFile(path);
    if (text.empty() || (!wholeFile && text.back() != '\n'))
        return 0;
    try {
        return static_cast<pid_t>(std::stoi(text));
    } catch (...) {
        return 0;
    }
}

}  // namespace clipora::jobtest
