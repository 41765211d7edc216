// Starting an outside program as a child of this one, for the converters and the other tools a
// job runs (the prober, the downloader).
#pragma once

#include <QStringList>
#include <sys/types.h>

namespace clipora {

// Starts argv[0] (a path, not looked up on PATH) with the given arguments. The child's standard
// input, output and error are `stdinFd`, `stdoutFd` and `stderrFd`; every other descriptor of this
// program stays out of it, and its signal mask and dispositions start clean; a signal that comes
// while the child is being made never runs one of this program's handlers there. The child leads a
// process group of its own, and is killed by the system when the thread that started it ends, so
// it never outlives this program, even when the program is killed or crashes. It runs in
// `workingFolder` (empty: this program's), and its PATH is ChildSearchPath of ours; without a PATH
// of ours it has none either, and its lookups take the C library's own default. Gives the child's
// pid, or -1 when the program could not be started (missing, not executable, an empty argv, an
// argument holding a NUL byte, which would reach the program cut short, a working folder it
// cannot enter). `fd3`, when given, is the child's descriptor 3: a pipe of its own beside the
// standard ones.
pid_t SpawnChild(const QStringList& argv, int stdinFd, int stdoutFd, int stderrFd,
                 const QString& workingFolder = QString(), int fd3 = -1);

// `path` (a PATH-style list) with only its absolute entries, in order.
QString AbsoluteSearchPath(const QString& path);

// The PATH a child gets for this program's `path`: its absolute entries, in order, or the system's
// default path (confstr's _CS_PATH) when it has none. An empty or relative entry would let a tool
// (yt-dlp's "env python3") run a program from whatever its current folder holds, and an empty PATH
// makes a lookup search that folder alone.
QString ChildSearchPath(const QString& path);

// A descriptor of the child `pid` that becomes readable once it has exited (a pidfd), so the
// event loop can wait for the exit; -1 where the kernel has none (before 5.3).
int OpenExitDescriptor(pid_t pid);

}  // namespace clipora
