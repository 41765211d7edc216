// What the kernel says of one thread of this process at one moment: whether it can run.
#pragma once

#include <QByteArray>

namespace clipora {

struct ThreadSample {
    // False when the kernel could not be asked; Runnable then says nothing.
    bool Known = false;
    // Running, or waiting for a processor (state "R"); not while it sleeps ("S"), waits on a
    // device or a file system that does not answer ("D"), or is stopped.
    bool Runnable = false;

    bool operator==(const ThreadSample&) const = default;
};

// The thread `tid` of this process, as /proc/self/task/<tid>/stat tells of it.
ThreadSample SampleThread(int tid);

// What such a stat line says: its state, the field after the command name in parentheses (which
// may itself hold blanks and parentheses). Unknown when there is none.
ThreadSample ThreadSampleOf(const QByteArray& stat);

}  // namespace clipora
