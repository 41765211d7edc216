#include "probeclient/ProbeServer.h"

#include "base/Netstring.h"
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
    // Answers come on a pipe of their own; what the prober's libraries print goes to the other.
    options.AnswerPipe = true;
    options.MergedOutput = true;
    if (!child->Start({ProgramIn(appFolder)}, options))
        return false;
    Child = std::move(child);
    AppFolder = appFolder;
    LineLimit = lineLimit;
    Line.clear();
    Output = new QSocketNotifier(Child->StreamFd(AnswerStream), QSocketNotifier::Read, this);
    connect(Output, &QSocketNotifier::activated, this, &ProbeServer::OutputReady);
    Printed = new QSocketNotifier(Child->StreamFd(0), QSocketNotifier::Read, this);
    connect(Printed, &QSocketNotifier::activated, this, &ProbeServer::PrintedReady);
    if (Child->ExitFd() >= 0) {
        Exit = new QSocketNotifier(Child->ExitFd(), QSocketNotifier::Read, this);
        connect(Exit, &QSocketNotifier::activated, this, &ProbeServer::Gone);
    }
    return true;
}

QByteArray ProbeServer::Question(const QString& formats, const QString& path)
{
    return Netstring(formats.toUtf8()) + Netstring(QFile::encodeName(path));
}

bool ProbeServer::Send(const QString& formats, const QString& path)
{
    if (!Child)
        return false;
    if (Child->WriteInput(Question(formats, path)))
        return true;
    Release();
    return false;
}

void ProbeServer::OutputReady()
{
    if (!Child)
        return;
    Line += Child->Read(AnswerStream);
    const qsizetype end = Line.indexOf('\n');
    // One answer per request, each whole in its line: bytes after it answer nothing asked, and a
    // line without end is no prober's.
    if ((end >= 0 && end + 1 < Line.size()) || (end < 0 ? Line.size() : end) > LineLimit || Child->AtEnd(AnswerStream)) {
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

void ProbeServer::PrintedReady()
{
    // Nobody reads what it says there; a pipe left full would only hold it up.
    if (!Child)
        return;
    Child->Read(0);
    if (Child->AtEnd(0))
        DiscardNotifier(Printed);
}

void ProbeServer::Gone()
{
    if (!Child)
        return;
    // What it wrote before it went is its answer still.
    for (QByteArray bytes = Child->Read(AnswerStream); !bytes.isEmpty(); bytes = Child->Read(AnswerStream))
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
    DiscardNotifier(Printed);
    DiscardNotifier(Exit);
    Line.clear();
    // Killed with its group if it still runs, reaped or handed to the reaper.
    Child.reset();
}

}  // namespace clipora
