#include "process/ToolRun.h"

#include "process/DiscardNotifier.h"

namespace clipora {

namespace {

constexpr int ExitPollMs = 5;

}  // namespace

ToolRun::ToolRun(QObject* parent) : QObject(parent)
{
    TotalTimer.setSingleShot(true);
    StallTimer.setSingleShot(true);
    ExitPoll.setInterval(ExitPollMs);
    connect(&TotalTimer, &QTimer::timeout, this, [this] { Limit(HelperToolEnd::TimedOut); });
    connect(&StallTimer, &QTimer::timeout, this, [this] { Limit(HelperToolEnd::Stalled); });
    connect(&ExitPoll, &QTimer::timeout, this, &ToolRun::CheckEnd);
}

ToolRun::~ToolRun()
{
    Stop();
}

bool ToolRun::Start(const QStringList& argv, const HelperToolLimits& limits, const ChildOptions& options)
{
    Stop();
    auto child = std::make_unique<ChildProcess>();
    if (!child->Start(argv, options))
        return false;
    Child = std::move(child);
    for (int stream = 0; stream < 2; ++stream) {
        // Merged streams have the one pipe only.
        if (Child->StreamFd(stream) < 0)
            continue;
        Streams[stream] = new QSocketNotifier(Child->StreamFd(stream), QSocketNotifier::Read, this);
        connect(Streams[stream], &QSocketNotifier::activated, this, [this, stream] { StreamReady(stream); });
    }
    if (Child->ExitFd() >= 0) {
        ExitNotifier = new QSocketNotifier(Child->ExitFd(), QSocketNotifier::Read, this);
        connect(ExitNotifier, &QSocketNotifier::activated, this, [this] {
            DiscardNotifier(ExitNotifier);
            CheckEnd();
        });
    }
    if (limits.Total.count() > 0)
        TotalTimer.start(limits.Total);
    StallTimer.setInterval(limits.Stall);
    if (limits.Stall.count() > 0)
        StallTimer.start();
    return true;
}

void ToolRun::StreamReady(int stream)
{
    if (!Child)
        return;
    if (StallTimer.interval() > 0)
        StallTimer.start();
    const QByteArray bytes = Child->Read(stream);
    if (!bytes.isEmpty() && (stream == 0 ? Stdout : Stderr))
        (stream == 0 ? Stdout : Stderr)(bytes);
    // The callback may have stopped the run.
    if (!Child)
        return;
    if (Child->AtEnd(stream)) {
        DiscardNotifier(Streams[stream]);
        CheckEnd();
    }
}

void ToolRun::CheckEnd()
{
    if (!Child)
        return;
    // The exit is taken as soon as it is seen: whatever the tool left in its group is killed then,
    // so a stream that a leftover held open ends too.
    if (!Child->Exited()) {
        if (!ExitNotifier && !Streams[0] && !Streams[1])
            ExitPoll.start();
        return;
    }
    if (ExitNotifier)
        DiscardNotifier(ExitNotifier);
    if (Streams[0] || Streams[1])
        return;
    HelperToolResult result;
    result.End = HelperToolEnd::Exited;
    result.ExitCode = Child->ExitCode();
    Release();
    emit Finished(result);
}

void ToolRun::Limit(HelperToolEnd end)
{
    if (!Child)
        return;
    Release();
    HelperToolResult result;
    result.End = end;
    emit Finished(result);
}

void ToolRun::Stop()
{
    Release();
}

void ToolRun::Release()
{
    TotalTimer.stop();
    StallTimer.stop();
    ExitPoll.stop();
    for (QSocketNotifier*& notifier : Streams)
        DiscardNotifier(notifier);
    DiscardNotifier(ExitNotifier);
    // A tool still running goes with its record.
    Child.reset();
}

}  // namespace clipora
