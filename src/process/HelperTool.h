// Running a helper tool (a version question, a signature check) to its end on a thread that may
// wait for it, a worker's: both output streams are read as they come, and a time limit or a silent
// tool ends the run.
#pragma once

#include "process/ChildProcess.h"

#include <QByteArray>
#include <QStringList>
#include <chrono>
#include <functional>

namespace clipora {

struct HelperToolLimits {
    std::chrono::milliseconds Total{0};   // the whole run; 0 for none
    std::chrono::milliseconds Stall{0};   // no byte on either stream for this long; 0 for none
};

struct HelperToolCallbacks {
    std::function<void(const QByteArray& bytes)> Stdout;   // each piece as it arrives
    std::function<void(const QByteArray& bytes)> Stderr;
    // Called between reads, at least every 20 ms; a caller that must give up throws here.
    std::function<void()> Idle;
};

enum class HelperToolEnd { Exited, NotStarted, TimedOut, Stalled };

struct HelperToolResult {
    HelperToolEnd End = HelperToolEnd::NotStarted;
    int ExitCode = -1;   // when Exited: the exit status, 128 + signal for a killed tool
};

// Starts argv (ChildProcess, standard input reading nothing) and reads both streams until the tool
// has exited and both have ended, or until a limit is reached, when the tool is killed. Whatever
// the tool left running in its group goes with it. A tool still running when Idle throws is
// killed before the exception goes on.
HelperToolResult RunHelperTool(const QStringList& argv, const HelperToolLimits& limits, const HelperToolCallbacks& callbacks,
                               const ChildOptions& options = {});

}  // namespace clipora
