// FFmpeg writes the MP3 into the output folder, once the prober has said what the source holds:
// the room it needs on the volume first, then its name, then the sound track the options take.
#pragma once

#include "stages/ConverterStage.h"
#include "stages/StageOrder.h"

#include <optional>

namespace clipora {

class Mp3AudioStage final : public ConverterStage {
    Q_OBJECT

public:
    Mp3AudioStage(const StageContext& context, Mp3Order order);

private:
    void Start() override;
    void NameReserved();
    void ShowProgress(const QString& record) override;

    Mp3Order Order;
};

}  // namespace clipora
