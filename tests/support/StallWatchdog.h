// Lets a stalled FAT volume answer again after a while, should the code under test wait for it on
// the test's own thread: the test then goes on and fails instead of hanging, and the volume can
// still be unmounted. Fired says whether it had to; made after the volume, so that it goes first.
#pragma once

#include "support/FatVolume.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace clipora::test {

class StallWatchdog {
public:
    // Far beyond any limit of a question to a volume: only a wait on the stick itself reaches it.
    static constexpr std::chrono::seconds DefaultDelay{20};

    explicit StallWatchdog(const FatVolume& volume, std::chrono::milliseconds after = DefaultDelay);
    ~StallWatchdog();
    StallWatchdog(const StallWatchdog&) = delete;
    StallWatchdog& operator=(const StallWatchdog&) = delete;

    bool Fired() const { return DidFire.load(); }

private:
    std::mutex Lock;
    std::condition_variable Wake;
    bool Cancelled = false;
    std::atomic<bool> DidFire{false};
    std::thread Watch;
};

}  // namespace clipora::test
