// MEncoder turns Flash video (a local FLV or SWF, or a page's download) into an AVI in the job's own
// folder, for FFmpeg to convert.
#pragma once

#include "stages/ConverterStage.h"
#include "stages/StageOrder.h"

namespace clipora {

class MencoderStage final : public ConverterStage {
    Q_OBJECT

public:
    MencoderStage(const StageContext& context, const MencoderOrder& order);

private:
    void Start() override;
    bool HoldsProgress(const QString& record) const override;
    void ShowProgress(const QString& record) override;

    QString AviName;
};

}  // namespace clipora
