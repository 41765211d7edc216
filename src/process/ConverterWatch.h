// Wakes the job monitor the moment a converter's output ends or the converter exits, so a stage's
// end is handled at once instead of at the next 100 ms tick.
#pragma once

#include <QObject>
#include <sys/types.h>

class QSocketNotifier;

namespace clipora {

class ConverterWatch : public QObject {
    Q_OBJECT

public:
    explicit ConverterWatch(QObject* parent = nullptr);
    ~ConverterWatch() override;
    ConverterWatch(const ConverterWatch&) = delete;
    ConverterWatch& operator=(const ConverterWatch&) = delete;

    // Watches the read end of a converter's output pipe and the converter's process; replaces
    // whatever was watched before. Neither is read or waited for here.
    void Watch(int outputRead, pid_t pid);
    // Stops watching; must be called before the watched pipe end is closed.
    void Stop();
    // The monitor has drained the pipe: watch it for its end again.
    void Rearm();

signals:
    // The output pipe reached its end, or the process has exited.
    void Woken();

private:
    void OutputReady();
    void ProcessEnded();

    int OutputFd = -1;
    int ProcessFd = -1;   // a pidfd, readable once the process has exited
    QSocketNotifier* Output = nullptr;
    QSocketNotifier* Process = nullptr;
};

}  // namespace clipora
