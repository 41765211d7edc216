// MEncoder turns Flash video (a local FLV or SWF, or a page's download) into an AVI in the job's own
// folder, for FFmpeg to convert.
#pragma once

#include "stages/ConverterStage.h"

namespace clipora {

class MencoderStage final : public ConverterStage {
    Q_OBJECT

public:
    // `aviName`: the AVI's name before its extension.
    MencoderStage(const StageContext& context, const QString& input, const QString& aviName);

private:
    void Start() override;
    bool HoldsProgress(const QString& record) const override;
    void ShowProgress(const QString& record) override;

    QString AviName;
};

}  // namespace clipora
