#include "process/ConverterRun.h"

#include "process/PipeReader.h"

#include <QSocketNotifier>

namespace clipora {

ConverterRun::ConverterRun(QObject* parent) : QObject(parent) {}

ConverterRun::~ConverterRun()
{
    // The notifiers go before the descriptors they watch.
    delete Output;
    delete Exit;
}

bool ConverterRun::Start(const QStringList& argv, const QString& workingFolder)
{
    ChildOptions options;
    options.MergedOutput = true;
    options.InputNeverEnds = true;
    options.WorkingFolder = workingFolder;
    if (!Child.Start(argv, options))
        return false;
    Output = new QSocketNotifier(static_cast<qintptr>(Child.StreamFd(0)), QSocketNotifier::Read, this);
    connect(Output, &QSocketNotifier::activated, this, &ConverterRun::OutputReady);
    // Without pidfds the pipe's end alone wakes the monitor.
    if (Child.ExitFd() >= 0) {
        Exit = new QSocketNotifier(static_cast<qintptr>(Child.ExitFd()), QSocketNotifier::Read, this);
        connect(Exit, &QSocketNotifier::activated, this, [this] {
            Exit->setEnabled(false);
            emit Woken();
        });
    }
    return true;
}

void ConverterRun::Rearm()
{
    if (Output && Child.StreamFd(0) >= 0)
        Output->setEnabled(true);
}

void ConverterRun::OutputReady()
{
    // The notifier reports waiting bytes as well as the end. Until the reader has taken the bytes
    // the notifier rests, or it would fire again and again for the same bytes.
    Output->setEnabled(false);
    if (Child.Drained(0)) {
        // The end of the output stays the end: nothing more to watch on this pipe.
        Output->deleteLater();
        Output = nullptr;
    }
    emit Woken();
}

bool ConverterRun::Ended()
{
    return Child.Exited() && Child.Drained(0);
}

}  // namespace clipora
