#include "process/ConverterWatch.h"

#include "process/ChildSpawn.h"
#include "process/PipeReader.h"

#include <QSocketNotifier>
#include <poll.h>
#include <unistd.h>

namespace clipora {

namespace {

// Every writer of the pipe has closed its end.
bool HungUp(int fd)
{
    pollfd end{fd, POLLIN, 0};
    return ::poll(&end, 1, 0) > 0 && (end.revents & POLLHUP);
}

}  // namespace

ConverterWatch::ConverterWatch(QObject* parent) : QObject(parent) {}

ConverterWatch::~ConverterWatch()
{
    Stop();
}

void ConverterWatch::Watch(int outputRead, pid_t pid)
{
    Stop();
    if (outputRead >= 0) {
        OutputFd = outputRead;
        Output = new QSocketNotifier(static_cast<qintptr>(outputRead), QSocketNotifier::Read, this);
        connect(Output, &QSocketNotifier::activated, this, &ConverterWatch::OutputReady);
    }
    // Without pidfds the pipe's end alone wakes the monitor.
    ProcessFd = OpenExitDescriptor(pid);
    if (ProcessFd >= 0) {
        Process = new QSocketNotifier(static_cast<qintptr>(ProcessFd), QSocketNotifier::Read, this);
        connect(Process, &QSocketNotifier::activated, this, &ConverterWatch::ProcessEnded);
    }
}

void ConverterWatch::Stop()
{
    delete Output;
    Output = nullptr;
    OutputFd = -1;
    delete Process;
    Process = nullptr;
    if (ProcessFd >= 0)
        ::close(ProcessFd);
    ProcessFd = -1;
}

void ConverterWatch::Rearm()
{
    if (Output)
        Output->setEnabled(true);
}

void ConverterWatch::OutputReady()
{
    // The notifier reports waiting bytes as well as the end. Bytes are the monitor's to read at
    // its tick; until then the notifier rests, or it would fire again and again for the same bytes.
    Output->setEnabled(false);
    if (BytesWaiting(OutputFd) > 0 || !HungUp(OutputFd))
        return;
    // The end of the output stays the end: nothing more to watch on this pipe.
    Output->deleteLater();
    Output = nullptr;
    emit Woken();
}

void ConverterWatch::ProcessEnded()
{
    Process->setEnabled(false);
    emit Woken();
}

}  // namespace clipora
