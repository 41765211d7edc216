// A converter's run for its stage: the child with both output streams in one pipe, and a wake-up
// whenever output waits, the output ends or the converter exits, so the stage reads what came and
// handles the converter's end at once. Everything of the run ends with it.
#pragma once

#include "process/ChildProcess.h"

#include <QObject>

class QSocketNotifier;

namespace clipora {

class ConverterRun : public QObject {
    Q_OBJECT

public:
    explicit ConverterRun(QObject* parent = nullptr);
    // A converter still running is killed with its group; its pipe is closed.
    ~ConverterRun() override;
    ConverterRun(const ConverterRun&) = delete;
    ConverterRun& operator=(const ConverterRun&) = delete;

    // Starts argv (ChildProcess: merged output, a standard input that never ends). False when the
    // converter could not be started.
    bool Start(const QStringList& argv, const QString& workingFolder);
    // The read end of the output pipe, for the stage; -1 once it has ended.
    int OutputFd() const { return Child.StreamFd(0); }
    pid_t ProcessId() const { return Child.ProcessId(); }
    // The stage has read what was waiting: the output is watched again.
    void Rearm();
    // The converter has exited and everything it printed has been read.
    bool Ended();
    // The converter has exited (what it printed may still be waiting).
    bool Exited() { return Child.Exited(); }
    int ExitCode() const { return Child.ExitCode(); }
    // Ends the converter and its group now; `code` is reported as its exit code.
    void Kill(int code) { Child.Kill(code); }

signals:
    void Woken();

private:
    void OutputReady();

    ChildProcess Child;
    QSocketNotifier* Output = nullptr;
    QSocketNotifier* Exit = nullptr;
};

}  // namespace clipora
