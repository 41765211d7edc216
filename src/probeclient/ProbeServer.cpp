#include "probeclient/ProbeServer.h"

#include "process/DiscardNotifier.h"

#include <QFile>

namespace clipora {

ProbeServer::ProbeServer() = default;

ProbeServer::~ProbeServer()
{
    Release();
}

bool ProbeServer::Start(const QString& appFolder, qsizetype lineLimit)
{
    Release();
    auto child = std::make_unique<ChildProcess>();
    ChildOptions options;
    options.InputWritten = true;
    if (!child->Start({ProgramIn(appFolder)}, options))
        return false;
    Child = std::move(child);
    AppFolder = appFolder;
    LineLimit = lineLimit;
    Line.clear();
    Output = new QSocketNotifier(Child->StreamFd(0), QSocketNotifier::Read, this);
    connect(Output, &QSocketNotifier::activated, this, &ProbeServer::OutputReady);
    Errors = new QSocketNotifier(Child->StreamFd(1), QSocketNotifier::Read, this);
    connect(Errors, &QSocketNotifier::activated, this, &ProbeServer::ErrorsReady);
    if (Child->ExitFd() >= 0) {
        Exit = new QSocketNotifier(Child->ExitFd(), QSocketNotifier::Read, this);
        connect(Exit, &QSocketNotifier::activated, this, &ProbeServer::Gone);
    }
    return true;
}

bool ProbeServer::Send(const QString& path)
{
    if (!Child)
        return false;
    if (Child->WriteInput(QFile::encodeName(path) + '\0'))
        return true;
    Release();
    return false;
}

void ProbeServer::OutputReady()
{
    if (!Child)
        return;
    Line += Child->Read(0);
    const qsizetype end = Line.indexOf('\n');
    // One answer per request, each whole in its line: bytes after it answer nothing asked, and a
    // line without end is no prober's.
    if ((end >= 0 && end + 1 < Line.size()) || (end < 0 ? Line.size() : end) > LineLimit || Child->AtEnd(0)) {
        Gone();
        return;
    }
    if (end < 0)
        return;
    const QByteArray answer = Line.left(end);
    Line.clear();
    if (LineRead)
        LineRead(answer);
}

void ProbeServer::ErrorsReady()
{
    // Nobody reads what it says there; a pipe left full would only hold it up.
    if (!Child)
        return;
    Child->Read(1);
    if (Child->AtEnd(1))
        DiscardNotifier(Errors);
}

void ProbeServer::Gone()
{
    if (!Child)
        return;
    // What it wrote before it went is its answer still.
    for (QByteArray bytes = Child->Read(0); !bytes.isEmpty(); bytes = Child->Read(0))
        Line += bytes;
    const qsizetype end = Line.indexOf('\n');
    const bool answered = end >= 0 && end + 1 == Line.size() && end <= LineLimit;
    const QByteArray answer = Line.left(end);
    // A prober that has exited is collected here and now; only one still running is killed and
    // left to the program's reaper.
    Child->Exited();
    Release();
    if (answered && LineRead)
        LineRead(answer);
    if (Ended)
        Ended();
}

void ProbeServer::Stop()
{
    Release();
}

void ProbeServer::Release()
{
    DiscardNotifier(Output);
    DiscardNotifier(Errors);
    DiscardNotifier(Exit);
    Line.clear();
    // Killed with its group if it still runs, reaped or handed to the reaper.
    Child.reset();
}

}  // namespace clipora
