// How long one call has spent blocked in the kernel, as told by samples of the state of the thread
// making it, taken now and then: the measure by which a place counts as hung.
//
// A stretch between two samples counts when the thread was found blocked at both its ends, and the
// stretches add up over the call. A call that computes, or waits for a processor on a busy
// machine, is runnable at almost every sample and adds next to nothing; a call stuck in the kernel
// (a read from a stick whose reader has stopped) adds every stretch from the first sample that
// finds it blocked, and so reaches the limit a stretch late at most.
//
// Why adding up, and why a stretch counts whether or not the thread woke between its ends: a call
// that waits in naps for what does not come (a lock tried again every few milliseconds, a wait
// with a time-out) wakes in every stretch and is caught awake at the odd sample. Asking that the
// thread stay asleep throughout a stretch, or be found blocked at every sample across the limit,
// would never give such a call up. The price is that a call blocking now and then counts about the
// share of its time it spends blocked, as the samples see it, never more than its time.
//
// A sample the kernel could not give (no /proc) counts as blocked, so that without it the door
// falls back to counting the time in the call rather than never giving up.
#pragma once

#include "volumedoor/ThreadSample.h"

#include <chrono>
#include <optional>

namespace clipora {

class BlockedTime {
public:
    using Clock = std::chrono::steady_clock;

    // Adds `sample`, taken at `at`; one no later than the last is ignored.
    void Look(Clock::time_point at, const ThreadSample& sample);
    Clock::duration Total() const { return Sum; }

private:
    struct Seen {
        Clock::time_point At;
        bool Blocked = false;
    };
    std::optional<Seen> Last;
    Clock::duration Sum{};
};

}  // namespace clipora
