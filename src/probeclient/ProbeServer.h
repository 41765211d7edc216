// One running clipora-probe: questions written to it one at a time on its standard input, its
// answer lines read as they come on its descriptor 3 through socket notifiers (what it prints on
// its standard streams is read and dropped), its end seen through its exit descriptor or the end
// of its answers. It never blocks the event loop, and whatever still runs of it goes with the
// object.
#pragma once

#include "process/ChildProcess.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace clipora {

class ProbeServer : public QObject {
    Q_OBJECT

public:
    // The program's name in the converters' folder.
    static QString ProgramIn(const QString& appFolder) { return appFolder + QStringLiteral("clipora-probe"); }

    ProbeServer();
    ~ProbeServer() override;
    ProbeServer(const ProbeServer&) = delete;
    ProbeServer& operator=(const ProbeServer&) = delete;

    // Each answer line, without its newline, from inside this object's own handler: the receiver
    // may write the next path from there, but not destroy this object (deleteLater does).
    std::function<void(const QByteArray& line)> LineRead;
    // The server has gone (exited, crashed, talked out of step or without end) and has been
    // reaped or handed to the reaper; after the line it wrote before it went, during which it
    // runs no longer. Called once, from inside this object's own handler, like LineRead.
    std::function<void()> Ended;

    // Starts the program of `appFolder`; false when it could not be started.
    bool Start(const QString& appFolder, qsizetype lineLimit);
    // A question as the prober reads it (probe/RequestReader.h): the readers that may open the
    // source, then its path, each a netstring.
    static QByteArray Question(const QString& formats, const QString& path);
    // Writes the question about `path`, which only the readers of `formats` may open; false when
    // the server would not take it whole, and it has been stopped then (Ended does not come).
    bool Send(const QString& formats, const QString& path);
    // Kills the server and its group at once; Ended does not come.
    void Stop();
    bool Running() const { return Child != nullptr; }
    pid_t ProcessId() const { return Child ? Child->ProcessId() : 0; }
    const QString& Folder() const { return AppFolder; }

private:
    // The child's stream the answers come on: its descriptor 3.
    static constexpr int AnswerStream = 2;

    void OutputReady();
    void PrintedReady();
    void Gone();
    void Release();

    std::unique_ptr<ChildProcess> Child;
    QString AppFolder;
    qsizetype LineLimit = 0;
    QByteArray Line;
    QSocketNotifier* Output = nullptr;
    QSocketNotifier* Printed = nullptr;
    QSocketNotifier* Exit = nullptr;
};

}  // namespace clipora
