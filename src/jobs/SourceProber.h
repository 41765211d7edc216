// FFmpeg's prober on one source, beside the event loop, within a time limit: what the source holds,
// or nothing when the prober could not say.
#pragma once

#include "media/SourceProbe.h"
#include "process/ToolRun.h"

#include <QByteArray>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

namespace clipora {

class SourceProber : public QObject {
    Q_OBJECT

public:
    // False when the prober could not be started; Answered does not come then.
    bool Start(const QString& appFolder, const QString& path, std::chrono::milliseconds limit,
               const QString& workingFolder);
    // The prober is still to answer.
    bool Running() const { return Tool != nullptr; }
    pid_t ProcessId() const { return Tool ? Tool->ProcessId() : 0; }

signals:
    // Once the tool's own handler is over, so a receiver may end the prober from there.
    void Answered(const std::optional<clipora::SourceStreams>& streams);

private:
    std::unique_ptr<ToolRun> Tool;
    QByteArray Bytes;
};

}  // namespace clipora
