// Helpers for tests that run the fake converter as a real child process: a scratch folder, plan
// files, and polling with a deadline instead of fixed sleeps.
#pragma once

#include "process/ConverterProcess.h"
#include "process/PipeReader.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <sys/prctl.h>
#include <sys/wait.h>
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
inline int WaitForExit(ConverterProcess& process)
{
    int code = StillActive;
    WaitUntil([&] { return (code = process.ExitCode()) != StillActive; });
    return code;
}

// The fake converter's command line with the plan passed as its first argument.
inline QStringList FakeCommand(const std::string& planPath, const QStringList& arguments = {})
{
    QStringList argv{QStringLiteral(CLIPORA_FAKE_CONVERTER), QString::fromStdString("--plan=" + planPath)};
    argv += arguments;
    return argv;
}

inline int CountOpenDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

}  // namespace clipora::jobtest
