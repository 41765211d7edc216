// FFmpeg writes the PSP video into the output folder. The prober has said what the source holds, so
// once the volume has room for it and the output's name is reserved (with the picture's beside it
// on a PSP's stick), FFmpeg starts once, with the form that fits the source: its sound track, the
// subtitles to draw, a cover or black in place of a picture.
#pragma once

#include "stages/ConverterStage.h"
#include "media/TrackChoice.h"

#include <optional>

namespace clipora {

// What the PSP stage is given beyond its input.
struct PspVideoOrder {
    QString Title;
    // What the prober said the source holds; nothing when it could not say.
    std::optional<SourceStreams> Streams;
    // The video whose subtitle files beside it count as its tracks; empty for none.
    QString SubtitlesBeside;
    // The sound's language as the page's site gave it, for a download that does not tag it.
    QString SoundLanguage;
};

class PspVideoStage final : public ConverterStage {
    Q_OBJECT

public:
    PspVideoStage(const StageContext& context, const QString& input, PspVideoOrder order);

private:
    void Start() override;
    void NameReserved();
    void TracksKnown(const std::vector<SubtitleTrack>& beside);
    bool HoldsProgress(const QString& record) const override;
    void ShowProgress(const QString& record) override;
    void ConverterEnded(int exitCode) override;
    void AddFacts(StageResult& result) override;

    PspVideoOrder Order;
    // The form without the subtitles, for when drawing them fails.
    QStringList FormWithoutSubtitles;
};

}  // namespace clipora
