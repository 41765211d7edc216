// Running a helper tool of a job (the prober, the downloader) to its end from the window's thread:
// both output streams are read as they come, the window is kept alive between reads, and a time
// limit or a silent tool ends the run.
#pragma once

#include "process/ConverterProcess.h"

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

// A descriptor closed when it goes out of scope.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : Fd(fd) {}
    ~OwnedFd() { Reset(); }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int Get() const { return Fd; }
    void Reset(int fd = -1);

private:
    int Fd;
};

// One run of a helper tool: started at once, waited for when its answer is needed, so the caller
// may do other work meanwhile. A run still going when the object goes is ended.
class HelperTool {
public:
    // Keeps the child in `process` while it runs, so whoever ends the program can end it too.
    explicit HelperTool(ConverterProcess& process) : Process(process) {}
    ~HelperTool();
    HelperTool(const HelperTool&) = delete;
    HelperTool& operator=(const HelperTool&) = delete;

    // Starts argv (SpawnChild: nothing of ours inherited, stdin reads nothing, dies with this
    // program). False when it could not be started.
    bool Start(const QStringList& argv);

    // Reads both streams until the tool has exited and both have ended, or until a limit is
    // reached (counted from the start), in which case the tool is killed and collected.
    HelperToolResult Wait(const HelperToolLimits& limits, const HelperToolCallbacks& callbacks);

    // For a caller that waits through its own event loop: the two streams' read ends (stdout 0,
    // stderr 1) and the exit descriptor, -1 once ended or where there is none.
    int StreamFd(int stream) const { return stream == 0 ? OutRead.Get() : ErrRead.Get(); }
    int ExitFd() const { return Exited.Get(); }
    // Reads what is waiting on a stream; at its end the stream's descriptor is closed.
    void DrainStream(int stream, const std::function<void(const QByteArray&)>& deliver);
    void CloseExitFd() { Exited.Reset(); }
    ConverterProcess& Child() { return Process; }
    // The run is over (its result delivered): the object no longer ends the tool when it goes.
    void Release() { Started = false; }

private:
    ConverterProcess& Process;
    bool Started = false;
    std::chrono::steady_clock::time_point StartedAt;
    OwnedFd OutRead;
    OwnedFd ErrRead;
    OwnedFd Exited;   // a pidfd, readable once the tool has exited
};

// Start and Wait in one.
HelperToolResult RunHelperTool(const QStringList& argv, const HelperToolLimits& limits, const HelperToolCallbacks& callbacks,
                               ConverterProcess& process);

}  // namespace clipora
