// The program's one collector of killed children that had not ended yet when they were killed: a
// child stuck in a stalled file system may take long to die, and the event loop never waits for it.
#pragma once

#include <sys/types.h>

namespace clipora {

// Hands `pid`, a child of this process that was killed and is not reaped yet, to the reaper, which
// collects it once it has ended. Never waits; from here on nothing else waits for `pid`.
//
// The reaper is one thread for the program's life, started at the first hand-over, with every
// signal blocked. It asks after each child it was handed on its own and without waiting (through a
// pidfd taken here, which names that very process, else by its number), never after any other
// child, so a child that is slow to die holds up no other; it asks less often the longer a child
// takes, down to twice a second. A process made by fork starts with no reaper of its own: what its
// parent had handed over is the parent's.
void ReapInBackground(pid_t pid);

}  // namespace clipora
