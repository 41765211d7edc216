// A helper tool of a job (the prober, yt-dlp) run without ever blocking the event loop: both
// output streams are read as they arrive through socket notifiers, the exit is seen through the
// process's exit descriptor, and a time limit or a silent tool ends the run. It can be stopped at
// any moment, and whatever it still runs goes with the object.
#pragma once

#include "process/ChildProcess.h"
#include "process/HelperTool.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace clipora {

class ToolRun : public QObject {
    Q_OBJECT

public:
    explicit ToolRun(QObject* parent = nullptr);
    ~ToolRun() override;
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    // Each piece of output as it arrives.
    std::function<void(const QByteArray& bytes)> Stdout;
    std::function<void(const QByteArray& bytes)> Stderr;

    // Starts argv; a run still going is stopped first. False when the tool could not be started
    // (Finished is not emitted then).
    bool Start(const QStringList& argv, const HelperToolLimits& limits, const ChildOptions& options = {});
    // Ends the tool and every process of its group at once; Finished is not emitted.
    void Stop();
    bool Running() const { return Child != nullptr; }
    // The running tool's process id, for reports; 0 when none runs.
    pid_t ProcessId() const { return Child ? Child->ProcessId() : 0; }

signals:
    // The tool has exited and both streams have ended, or a limit ended it.
    void Finished(clipora::HelperToolResult result);

private:
    void StreamReady(int stream);
    void CheckEnd();
    void Limit(HelperToolEnd end);
    void Release();

    std::unique_ptr<ChildProcess> Child;
    QSocketNotifier* Streams[2] = {nullptr, nullptr};
    QSocketNotifier* ExitNotifier = nullptr;
    QTimer TotalTimer;
    QTimer StallTimer;
    // Without an exit descriptor, a tool that closed its streams is asked again every few ms.
    QTimer ExitPoll;
};

}  // namespace clipora
