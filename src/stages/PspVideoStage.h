// FFmpeg writes the PSP video into the output folder. The prober has said what the source holds, so
// once the volume has room for it and the output's name is reserved (with the picture's beside it
// on a PSP's stick), FFmpeg starts once, with the form that fits the source: its sound track, the
// subtitles to draw, a cover or black in place of a picture.
#pragma once

#include "stages/ConverterStage.h"
#include "stages/StageOrder.h"
#include "media/TrackChoice.h"

#include <optional>

namespace clipora {

class PspVideoStage final : public ConverterStage {
    Q_OBJECT

public:
    PspVideoStage(const StageContext& context, PspVideoOrder order);

private:
    void Start() override;
    void NameReserved();
    void TracksKnown(const std::vector<SubtitleTrack>& beside);
    void ShowProgress(const QString& record) override;
    void ConverterEnded(int exitCode) override;
    void AddFacts(StageResult& result) override;

    PspVideoOrder Order;
    // The form without the subtitles, for when drawing them fails.
    QStringList FormWithoutSubtitles;
};

}  // namespace clipora
