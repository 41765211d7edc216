#include "process/HelperTool.h"

#include "process/ChildSpawn.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace clipora {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds IdleEvery{20};

bool MakePipe(OwnedFd& read, OwnedFd& write)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    read.Reset(ends[0]);
    write.Reset(ends[1]);
    return true;
}

// Reads what is waiting; at the end of the stream (or on an error, which ends it too) the
// descriptor is closed.
void Drain(OwnedFd& fd, const std::function<void(const QByteArray&)>& deliver)
{
    char buffer[16384];
    const ssize_t count = ::read(fd.Get(), buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0)
        fd.Reset();
    else if (deliver)
        deliver(QByteArray(buffer, static_cast<qsizetype>(count)));
}

bool Expired(std::chrono::milliseconds limit, Clock::time_point since, Clock::time_point now)
{
    return limit.count() > 0 && now - since >= limit;
}

}  // namespace

void OwnedFd::Reset(int fd)
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = fd;
}

HelperTool::~HelperTool()
{
    if (Started)
        Process.Terminate(1);
}

bool HelperTool::Start(const QStringList& argv)
{
    OwnedFd outWrite, errWrite;
    OwnedFd nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (nothing.Get() < 0 || !MakePipe(OutRead, outWrite) || !MakePipe(ErrRead, errWrite))
        return false;
    const pid_t pid = SpawnChild(argv, nothing.Get(), outWrite.Get(), errWrite.Get());
    if (pid < 0)
        return false;
    // Only the child writes now (its own copies), so the streams end when it is done with them.
    Process = ConverterProcess(pid);
    Exited.Reset(OpenExitDescriptor(pid));
    Started = true;
    StartedAt = Clock::now();
    return true;
}

HelperToolResult HelperTool::Wait(const HelperToolLimits& limits, const HelperToolCallbacks& callbacks)
{
    HelperToolResult result;
    if (!Started)
        return result;
    Started = false;
    Clock::time_point lastByte = Clock::now();
    Clock::time_point lastIdle = lastByte;
    for (;;) {
        const bool streamsOpen = OutRead.Get() >= 0 || ErrRead.Get() >= 0;
        if (!streamsOpen) {
            const int code = Process.ExitCode();
            if (code != StillActive) {
                result.End = HelperToolEnd::Exited;
                result.ExitCode = code;
                return result;
            }
        }
        pollfd watched[3] = {{OutRead.Get(), POLLIN, 0}, {ErrRead.Get(), POLLIN, 0}, {Exited.Get(), POLLIN, 0}};
        // Without a pidfd, a tool that closed its streams is asked again every few milliseconds.
        const int wait = !streamsOpen && Exited.Get() < 0 ? 5 : static_cast<int>(IdleEvery.count());
        const int ready = ::poll(watched, 3, wait);
        const Clock::time_point now = Clock::now();
        if (ready > 0) {
            // The exit is seen once; a stream that a left-over child of the tool keeps open is
            // read on until it ends or falls silent.
            if (watched[2].revents)
                Exited.Reset();
            if (watched[0].revents && OutRead.Get() >= 0) {
                Drain(OutRead, callbacks.Stdout);
                lastByte = now;
            }
            if (watched[1].revents && ErrRead.Get() >= 0) {
                Drain(ErrRead, callbacks.Stderr);
                lastByte = now;
            }
        }
        const bool timedOut = Expired(limits.Total, StartedAt, now);
        if (timedOut || Expired(limits.Stall, lastByte, now)) {
            Process.Terminate(1);
            result.End = timedOut ? HelperToolEnd::TimedOut : HelperToolEnd::Stalled;
            return result;
        }
        if (callbacks.Idle && now - lastIdle >= IdleEvery) {
            lastIdle = now;
            callbacks.Idle();
        }
    }
}

void HelperTool::DrainStream(int stream, const std::function<void(const QByteArray&)>& deliver)
{
    OwnedFd& fd = stream == 0 ? OutRead : ErrRead;
    if (fd.Get() >= 0)
        Drain(fd, deliver);
}

HelperToolResult RunHelperTool(const QStringList& argv, const HelperToolLimits& limits, const HelperToolCallbacks& callbacks,
                               ConverterProcess& process)
{
    HelperTool tool(process);
    if (!tool.Start(argv))
        return {};
    return tool.Wait(limits, callbacks);
}

}  // namespace clipora
