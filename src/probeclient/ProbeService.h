// The prober of the program's life: one clipora-probe from the converters' folder, kept running
// and asked about one source after another, so a job pays for a question and not for loading
// FFmpeg's libraries. It runs out of this process: a file that crashes it costs that question's
// answer only, and the next question starts a new one. Where the folder has no clipora-probe
// (an odd install), FFmpeg's own prober answers instead, one run per question.
//
// Questions are answered one at a time, in the order they were asked; a question's time limit
// counts from when it reaches the prober, not while it waits its turn. A prober that takes longer
// is killed with its group, and the next question has a new one. Answers are delivered from the
// event loop, never from inside a call of the service, and never once their ticket has gone.
#pragma once

#include "probeclient/ProbeServer.h"
#include "media/SourceProbe.h"
#include "process/ToolRun.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace clipora {

class ProbeService;

namespace probe {

// One question, shared by its ticket and the service, on the service's thread only.
struct Question {
    QString AppFolder;
    QString Path;
    QString Formats;
    QString WorkingFolder;
    std::chrono::milliseconds Limit{0};
    std::function<void(const std::optional<SourceStreams>&)> Answered;
    bool Alive = true;     // the asker still holds its ticket
    bool Settled = false;  // the answer has been delivered
    pid_t Worker = 0;      // the process answering it now
};

}  // namespace probe

// The asker's hold on one question: while it is held the answer is delivered; once it goes the
// asker has given up.
class ProbeTicket {
public:
    ProbeTicket() = default;
    ProbeTicket(std::shared_ptr<probe::Question> question, ProbeService* service);
    ~ProbeTicket() { GiveUp(); }
    ProbeTicket(ProbeTicket&& other) noexcept;
    ProbeTicket& operator=(ProbeTicket&& other) noexcept;
    ProbeTicket(const ProbeTicket&) = delete;
    ProbeTicket& operator=(const ProbeTicket&) = delete;

    // Whether the answer is still to come.
    bool Pending() const { return State && State->Alive && !State->Settled; }
    // The process answering the question now, for reports; 0 while it waits its turn or once it
    // is answered.
    pid_t ProcessId() const { return Pending() ? State->Worker : 0; }
    void GiveUp();

private:
    std::shared_ptr<probe::Question> State;
    QPointer<ProbeService> Service;
};

class ProbeService : public QObject {
    Q_OBJECT

public:
    // An answer longer than this is no prober's; it counts as none.
    static constexpr qsizetype AnswerLimit = 1 << 20;

    // Made on the thread that asks, which has an event loop.
    ProbeService();
    // Whatever still runs of the prober goes with the service; nothing is delivered afterwards.
    ~ProbeService() override;
    ProbeService(const ProbeService&) = delete;
    ProbeService& operator=(const ProbeService&) = delete;

    // Starts the prober of `appFolder` (ending in "/") now, so the first question finds it
    // ready; one of another folder is ended. Nothing while a question is being answered, or when
    // the folder has no clipora-probe.
    void Prepare(const QString& appFolder);

    // Asks what `path` holds with the prober of `appFolder`, within `limit` once the question
    // reaches it; only the readers of `formats` (media/InputFormats.h) may open it. `answered`
    // gets the facts (or that the source names other files), or nothing when the prober could not
    // say in time; a path holding a NUL is never asked about, and has nothing. FFmpeg's own prober,
    // when it stands in, runs in `workingFolder`.
    [[nodiscard]] ProbeTicket Ask(const QString& appFolder, const QString& path, const QString& formats,
                                  std::chrono::milliseconds limit, const QString& workingFolder,
                                  std::function<void(const std::optional<SourceStreams>&)> answered);

    // The kept prober's process, 0 when none runs; for reports and tests.
    pid_t ServerId() const { return Server ? Server->ProcessId() : 0; }

private:
    friend class ProbeTicket;

    void GivenUp(const std::shared_ptr<probe::Question>& question);
    void Pump();
    void PostPump();
    void Begin(const std::shared_ptr<probe::Question>& question);
    bool StartServer(const QString& appFolder);
    void RetireServer();
    bool StartOneShot(const probe::Question& question);
    void ServerLine(const ProbeServer* server, const QByteArray& line);
    void ServerEnded(const ProbeServer* server);
    void OneShotEnded(const HelperToolResult& run);
    void LimitReached();
    void Finish(const std::optional<SourceStreams>& streams);

    std::deque<std::shared_ptr<probe::Question>> Waiting;
    std::shared_ptr<probe::Question> Current;
    std::unique_ptr<ProbeServer> Server;
    // FFmpeg's own prober, one run for the current question, where there is no clipora-probe.
    std::unique_ptr<ToolRun> OneShot;
    QByteArray OneShotBytes;
    int OneShotRuns = 0;
    QTimer Limit;
    bool PumpPosted = false;
};

}  // namespace clipora
