#include "process/HelperTool.h"

#include <poll.h>

namespace clipora {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds IdleEvery{20};

bool Expired(std::chrono::milliseconds limit, Clock::time_point since, Clock::time_point now)
{
    return limit.count() > 0 && now - since >= limit;
}

}  // namespace

HelperToolResult RunHelperTool(const QStringList& argv, const HelperToolLimits& limits, const HelperToolCallbacks& callbacks,
                               const ChildOptions& options)
{
    HelperToolResult result;
    ChildProcess child;
    if (!child.Start(argv, options))
        return result;
    const Clock::time_point startedAt = Clock::now();
    Clock::time_point lastByte = startedAt;
    Clock::time_point lastIdle = startedAt;
    const std::function<void(const QByteArray&)>* deliver[2] = {&callbacks.Stdout, &callbacks.Stderr};
    for (;;) {
        // The exit is handled first: it takes the tool's leftovers with it, so the streams end.
        const bool exited = child.Exited();
        if (exited && child.AtEnd(0) && child.AtEnd(1)) {
            result.End = HelperToolEnd::Exited;
            result.ExitCode = child.ExitCode();
            return result;
        }
        pollfd watched[3] = {{child.StreamFd(0), POLLIN, 0}, {child.StreamFd(1), POLLIN, 0}, {child.ExitFd(), POLLIN, 0}};
        // Without a pidfd, a tool that closed its streams is asked again every few milliseconds.
        const bool exitWatched = child.ExitFd() >= 0 || exited;
        const int wait = child.AtEnd(0) && child.AtEnd(1) && !exitWatched ? 5 : static_cast<int>(IdleEvery.count());
        const int ready = ::poll(watched, 3, wait);
        const Clock::time_point now = Clock::now();
        for (int stream = 0; ready > 0 && stream < 2; ++stream) {
            if (!watched[stream].revents || child.AtEnd(stream))
                continue;
            const QByteArray bytes = child.Read(stream);
            if (!bytes.isEmpty()) {
                lastByte = now;
                if (*deliver[stream])
                    (*deliver[stream])(bytes);
            }
        }
        const bool timedOut = Expired(limits.Total, startedAt, now);
        if (timedOut || Expired(limits.Stall, lastByte, now)) {
            child.Kill(1);
            result.End = timedOut ? HelperToolEnd::TimedOut : HelperToolEnd::Stalled;
            return result;
        }
        if (callbacks.Idle && now - lastIdle >= IdleEvery) {
            lastIdle = now;
            // A throw ends the run here; the child's record kills the tool as it goes.
            callbacks.Idle();
        }
    }
}

}  // namespace clipora
