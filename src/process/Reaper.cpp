#include "process/Reaper.h"

#include "process/ChildSpawn.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace clipora {

namespace {

using Clock = std::chrono::steady_clock;

// A killed child is usually gone within a millisecond or two; one that is not may be stuck for
// good, and is then asked after less and less often.
constexpr std::chrono::milliseconds FirstLook{2};
constexpr std::chrono::milliseconds LongestPause{500};

struct HandedChild {
    pid_t Pid = 0;
    int ExitFd = -1;   // a pidfd of this very child; -1 where there is none, or it cannot be asked
    std::chrono::milliseconds Pause = FirstLook;
    Clock::time_point Due;
};

// What the reaper's thread shares with those who hand children over. Never freed: the thread lives
// as long as the program, and so does what it reads.
struct ReaperState {
    pid_t Owner = 0;   // the process whose reaper this is
    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<HandedChild> Children;
    bool Running = false;
};

std::atomic<ReaperState*> CurrentReaper{nullptr};

// Collects `child` if it has ended, without waiting. True once it is no longer ours to collect:
// collected here, or by someone else meanwhile.
bool CollectIfEnded(HandedChild& child)
{
    if (child.ExitFd >= 0) {
        siginfo_t info{};
        int asked;
        do {
            asked = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(child.ExitFd), &info,
                             WEXITED | WNOHANG);
        } while (asked < 0 && errno == EINTR);
        if (asked == 0)
            return info.si_pid != 0;
        if (errno == ECHILD)
            return true;
        // A kernel whose waitid does not take a pidfd (before 5.4), or a filter refusing it: by number.
        ::close(child.ExitFd);
        child.ExitFd = -1;
    }
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(child.Pid, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    return got == child.Pid || (got < 0 && errno == ECHILD);
}

[[noreturn]] void CollectForever(ReaperState* state)
{
    std::unique_lock lock(state->Lock);
    for (;;) {
        state->Wake.wait(lock, [state] { return !state->Children.empty(); });
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        std::vector<HandedChild>& children = state->Children;
        for (std::size_t i = 0; i < children.size();) {
            HandedChild& child = children[i];
            if (child.Due <= now && CollectIfEnded(child)) {
                if (child.ExitFd >= 0)
                    ::close(child.ExitFd);
                children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (child.Due <= now) {
                child.Pause = std::min(child.Pause * 2, LongestPause);
                child.Due = now + child.Pause;
            }
            next = std::min(next, child.Due);
            ++i;
        }
        // A child handed over meanwhile wakes the thread before then.
        if (!state->Children.empty())
            state->Wake.wait_until(lock, next);
    }
}

// This process's reaper. A child made by fork finds its parent's, whose thread it does not have
// and whose lock another thread of the parent may have held at the fork: it makes its own.
ReaperState* ReaperOfThisProcess()
{
    const pid_t self = ::getpid();
    ReaperState* state = CurrentReaper.load();
    while (!state || state->Owner != self) {
        auto* made = new ReaperState;
        made->Owner = self;
        if (CurrentReaper.compare_exchange_strong(state, made))
            return made;
        delete made;
    }
    return state;
}

// The reaper's thread takes none of the program's signals: they are for the threads that handle them.
void StartThread(ReaperState* state)
{
    sigset_t all;
    sigfillset(&all);
    sigset_t callersMask;
    ::pthread_sigmask(SIG_SETMASK, &all, &callersMask);
    try {
        std::thread(CollectForever, state).detach();
        state->Running = true;
    } catch (const std::system_error&) {
        // No thread could be made now: the next hand-over tries again.
    }
    ::pthread_sigmask(SIG_SETMASK, &callersMask, nullptr);
}

}  // namespace

void ReapInBackground(pid_t pid)
{
    if (pid <= 0)
        return;
    // Taken now, while the unreaped child surely holds the number.
    const int exitFd = OpenExitDescriptor(pid);
    ReaperState* state = ReaperOfThisProcess();
    const std::lock_guard lock(state->Lock);
    state->Children.push_back({pid, exitFd, FirstLook, Clock::now() + FirstLook});
    if (!state->Running)
        StartThread(state);
    state->Wake.notify_one();
}

}  // namespace clipora
