// Running a helper tool of a job (the prober, the downloader) to its end from the window's thread:
// both output streams are read as they come, the window is kept alive between reads, and a time
// limit or a silent tool ends the run.
#pragma once

#include "jobs/ConverterProcess.h"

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
    // Called between reads, at least every 20 ms: the window processes its events here.
    std::function<void()> Idle;
};

enum class HelperToolEnd { Exited, NotStarted, TimedOut, Stalled };

struct HelperToolResult {
    HelperToolEnd End = HelperToolEnd::NotStarted;
    int ExitCode = -1;   // when Exited: the exit status, 128 + signal for a killed tool
};

// Starts argv (SpawnChild: nothing of ours inherited, stdin reads nothing, dies with this
// program), keeps the child in `process` while it runs, so whoever ends the program can end the
// tool too, and returns once the tool has exited and both its streams have ended, or once a limit
// was reached, in which case the tool has been killed and collected.
HelperToolResult RunHelperTool(const QStringList& argv, const HelperToolLimits& limits, const HelperToolCallbacks& callbacks,
                      ConverterProcess& process);

}  // namespace clipora
