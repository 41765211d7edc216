#include "support/StallWatchdog.h"

#include <csignal>
#include <sys/types.h>

namespace clipora::test {

StallWatchdog::StallWatchdog(const FatVolume& volume, std::chrono::milliseconds after)
{
    // The volume outlives the watchdog, and its process with it: the number is still its own.
    const auto daemon = static_cast<pid_t>(volume.DaemonPid());
    Watch = std::thread([this, daemon, after] {
        std::unique_lock<std::mutex> lock(Lock);
        if (Wake.wait_for(lock, after, [this] { return Cancelled; }))
            return;
        if (daemon > 0 && ::kill(daemon, SIGCONT) == 0)
            DidFire = true;
    });
}

StallWatchdog::~StallWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock(Lock);
        Cancelled = true;
    }
    Wake.notify_all();
    Watch.join();
}

}  // namespace clipora::test
