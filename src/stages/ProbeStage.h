// The prober as a stage of its own, before an MP3: what the source holds decides whether there is
// any sound to write, which track it is, and the room the MP3 needs.
#pragma once

#include "probeclient/SourceProber.h"
#include "stages/Stage.h"
#include "stages/StageOrder.h"

#include <memory>

namespace clipora {

class ProbeStage final : public Stage {
    Q_OBJECT

public:
    ProbeStage(const StageContext& context, const ProbeOrder& order);

    pid_t HelperPid() const override { return Prober ? Prober->ProcessId() : 0; }

private:
    void Start() override;
    void Release() override;
    void Answered(const std::optional<SourceStreams>& streams);

    std::unique_ptr<SourceProber> Prober;
};

}  // namespace clipora
