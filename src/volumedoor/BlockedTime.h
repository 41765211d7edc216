// How long one call has spent blocked in the kernel, as told by samples of the thread making it
// taken now and then: the measure by which a place counts as hung.
//
// Only a stretch between two samples counts, and only when the thread was blocked throughout it:
// not runnable at either end, and not once on a processor in between (its switch count unchanged).
// A thread that ran at all in a stretch may have been blocked for any part of it or none, so that
// stretch adds nothing: a machine so busy that the call waits for a processor, or a call that
// computes, never adds time, and a call that keeps blocking briefly and going on is answering,
// however slowly. A call stuck in the kernel (a read from a stick whose reader has stopped) is
// blocked throughout every stretch from the first sample that sees it blocked, so it adds up to
// the whole time from there, a stretch late at most. Time at the call's start, before the first
// sample, is not counted: the thread is running then.
//
// A sample the kernel could not give (no /proc) counts as blocked with unknown switches, so that
// without it the door falls back to counting the time in the call, rather than never giving up.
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
        ThreadSample Sample;
    };
    std::optional<Seen> Last;
    Clock::duration Sum{};
};

}  // namespace clipora
