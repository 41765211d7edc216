// A seam of the process tests' program for what a child's record does to its child's number: while
// a ProcessCallLog lives, every kill, waitpid and waitid made on the thread that made it is written
// down, so a test can tell which numbers were signalled, in which order, and whether a call waited.
// A waitpid that asks without waiting can also be answered "still running" once, as the system
// answers for a child that a SIGKILL has not ended yet (one stuck in a stalled file system). Only
// that program links it: it stands in for the C library's calls in the whole program.
#pragma once

#include <sys/types.h>
#include <vector>

namespace clipora::test {

struct ProcessCall {
    enum class Kind { Kill, WaitPid, WaitId };
    Kind What = Kind::Kill;
    long Target = 0;    // kill's and waitpid's pid (negative: a process group); waitid's id
    int Detail = 0;     // kill's signal; a wait's options
    long Answer = 0;    // what the call returned
};

class ProcessCallLog {
public:
    ProcessCallLog();
    ~ProcessCallLog();
    ProcessCallLog(const ProcessCallLog&) = delete;
    ProcessCallLog& operator=(const ProcessCallLog&) = delete;

    std::vector<ProcessCall> Calls() const;
    // The next waitpid for `pid` with WNOHANG on the logging thread returns 0 without asking the
    // system; the child stays unreaped for whoever waits for it next.
    void AnswerStillRunningOnce(pid_t pid);
};

// Whether `calls` hold a wait made without WNOHANG, which would have blocked the caller.
bool AnyBlockingWait(const std::vector<ProcessCall>& calls);

}  // namespace clipora::test
