#include "support/ProcessCallLog.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clipora::test {

namespace {

// Written only by the logging thread; the calls run inside the code under test, so the log takes
// no lock and allocates nothing.
constexpr std::size_t Capacity = 256;
std::array<ProcessCall, Capacity> Entries;
std::atomic<std::size_t> Count{0};
std::atomic<pid_t> LoggingThread{0};
std::atomic<pid_t> StillRunningOnce{0};

bool Logging()
{
    const pid_t thread = LoggingThread.load();
    return thread != 0 && thread == ::gettid();
}

void Add(ProcessCall::Kind what, long target, int detail, long answer)
{
    const std::size_t at = Count.load();
    if (at < Capacity) {
        Entries[at] = {what, target, detail, answer};
        Count.store(at + 1);
    }
}

template <typename Function>
Function Library(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

ProcessCallLog::ProcessCallLog()
{
    Count = 0;
    StillRunningOnce = 0;
    LoggingThread = ::gettid();
}

ProcessCallLog::~ProcessCallLog()
{
    LoggingThread = 0;
    StillRunningOnce = 0;
}

std::vector<ProcessCall> ProcessCallLog::Calls() const
{
    return {Entries.begin(), Entries.begin() + static_cast<std::ptrdiff_t>(Count.load())};
}

void ProcessCallLog::AnswerStillRunningOnce(pid_t pid)
{
    StillRunningOnce = pid;
}

bool AnyBlockingWait(const std::vector<ProcessCall>& calls)
{
    for (const ProcessCall& call : calls) {
        if (call.What != ProcessCall::Kind::Kill && !(call.Detail & WNOHANG))
            return true;
    }
    return false;
}

}  // namespace clipora::test

using clipora::test::ProcessCall;

// This program's kill, waitpid and waitid stand in for the C library's, as its fork does
// (SignalAtFork.cpp): the code under test calls them by their plain names. Each hands the call on
// unchanged and keeps errno as the library left it.
extern "C" int kill(pid_t pid, int signal) noexcept
{
    using Kill = int (*)(pid_t, int);
    static const Kill library = clipora::test::Library<Kill>("kill");
    const int answer = library(pid, signal);
    if (clipora::test::Logging()) {
        const int error = errno;
        clipora::test::Add(ProcessCall::Kind::Kill, pid, signal, answer);
        errno = error;
    }
    return answer;
}

extern "C" pid_t waitpid(pid_t pid, int* status, int options)
{
    using WaitPid = pid_t (*)(pid_t, int*, int);
    static const WaitPid library = clipora::test::Library<WaitPid>("waitpid");
    if (!clipora::test::Logging())
        return library(pid, status, options);
    pid_t expected = pid;
    if ((options & WNOHANG) && pid > 0 && clipora::test::StillRunningOnce.compare_exchange_strong(expected, 0)) {
        clipora::test::Add(ProcessCall::Kind::WaitPid, pid, options, 0);
        return 0;
    }
    const pid_t answer = library(pid, status, options);
    const int error = errno;
    clipora::test::Add(ProcessCall::Kind::WaitPid, pid, options, answer);
    errno = error;
    return answer;
}

extern "C" int waitid(idtype_t type, id_t id, siginfo_t* info, int options)
{
    using WaitId = int (*)(idtype_t, id_t, siginfo_t*, int);
    static const WaitId library = clipora::test::Library<WaitId>("waitid");
    const int answer = library(type, id, info, options);
    if (clipora::test::Logging()) {
        const int error = errno;
        clipora::test::Add(ProcessCall::Kind::WaitId, static_cast<long>(id), options, answer);
        errno = error;
    }
    return answer;
}
