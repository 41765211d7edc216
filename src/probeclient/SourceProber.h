// One stage's question to the program's prober (ProbeService): what the source holds, or nothing
// when the prober could not say within the time limit.
#pragma once

#include "probeclient/ProbeService.h"
#include "media/SourceProbe.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

namespace clipora {

class SourceProber : public QObject {
    Q_OBJECT

public:
    explicit SourceProber(std::shared_ptr<ProbeService> service) : Service(std::move(service)) {}

    // Asks once, with the readers of `formats` alone; Answered comes from the event loop, never
    // from inside this call. The question is given up when the object goes.
    void Start(const QString& appFolder, const QString& path, const QString& formats, std::chrono::milliseconds limit,
               const QString& workingFolder);
    // The prober is still to answer.
    bool Running() const { return Ticket.Pending(); }
    // The process answering this question now; 0 while it waits its turn or once answered.
    pid_t ProcessId() const { return Ticket.ProcessId(); }

signals:
    // From the event loop, so a receiver may end the prober from there.
    void Answered(const std::optional<clipora::SourceStreams>& streams);

private:
    std::shared_ptr<ProbeService> Service;
    ProbeTicket Ticket;
};

}  // namespace clipora
