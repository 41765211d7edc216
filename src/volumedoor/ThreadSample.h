// What the kernel says of one thread of this process at one moment: whether it can run, and how
// many times it has been switched off a processor so far.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace clipora {

struct ThreadSample {
    // False when the kernel could not be asked; the other fields then say nothing.
    bool Known = false;
    // Running, or waiting for a processor ("R"); not while it sleeps or waits on a device.
    bool Runnable = false;
    // Voluntary and involuntary switches together: unchanged between two samples, the thread has
    // not been on a processor in between.
    std::uint64_t Switches = 0;

    bool operator==(const ThreadSample&) const = default;
};

// The thread `tid` of this process, as /proc/self/task/<tid>/status tells of it.
ThreadSample SampleThread(int tid);

// What such a status file says: its "State" line (the state field of the thread's "stat" file) and
// its two context switch counts. Unknown when one of them is missing.
ThreadSample ThreadSampleOf(const QByteArray& status);

}  // namespace clipora
