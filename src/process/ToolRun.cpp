#include "process/ToolRun.h"

#include <QSocketNotifier>

namespace clipora {

namespace {

constexpr int ExitPollMs = 5;

// A notifier may be the one whose signal is being delivered: it goes once that is over.
void Discard(QSocketNotifier*& notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

}  // namespace

ToolRun::ToolRun(ConverterProcess& process, QObject* parent) : QObject(parent), Process(process)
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

bool ToolRun::Start(const QStringList& argv, const HelperToolLimits& limits)
{
    Stop();
    auto tool = std::make_unique<HelperTool>(Process);
    if (!tool->Start(argv))
        return false;
    Tool = std::move(tool);
    for (int stream = 0; stream < 2; ++stream) {
        Streams[stream] = new QSocketNotifier(Tool->StreamFd(stream), QSocketNotifier::Read, this);
        connect(Streams[stream], &QSocketNotifier::activated, this, [this, stream] { StreamReady(stream); });
    }
    if (Tool->ExitFd() >= 0) {
        ExitNotifier = new QSocketNotifier(Tool->ExitFd(), QSocketNotifier::Read, this);
        connect(ExitNotifier, &QSocketNotifier::activated, this, [this] {
            ExitNotifier->setEnabled(false);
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
    if (!Tool)
        return;
    if (StallTimer.interval() > 0)
        StallTimer.start();
    const auto& deliver = stream == 0 ? Stdout : Stderr;
    Tool->DrainStream(stream, deliver);
    // The callback may have stopped the run.
    if (!Tool)
        return;
    if (Tool->StreamFd(stream) < 0) {
        Discard(Streams[stream]);
        CheckEnd();
    }
}

void ToolRun::CheckEnd()
{
    if (!Tool || Streams[0] || Streams[1])
        return;
    const int code = Process.ExitCode();
    if (code == StillActive) {
        if (!ExitNotifier)
            ExitPoll.start();
        return;
    }
    HelperToolResult result;
    result.End = HelperToolEnd::Exited;
    result.ExitCode = code;
    Release();
    // Whatever the tool left running in its group goes with it.
    Process.Terminate(code);
    emit Finished(result);
}

void ToolRun::Limit(HelperToolEnd end)
{
    if (!Tool)
        return;
    Process.Terminate(1);
    Release();
    HelperToolResult result;
    result.End = end;
    emit Finished(result);
}

void ToolRun::Stop()
{
    if (!Tool)
        return;
    Process.Terminate(1);
    Release();
}

void ToolRun::Release()
{
    TotalTimer.stop();
    StallTimer.stop();
    ExitPoll.stop();
    for (QSocketNotifier*& notifier : Streams)
        Discard(notifier);
    Discard(ExitNotifier);
    if (Tool)
        Tool->Release();
    Tool.reset();
}

}  // namespace clipora
