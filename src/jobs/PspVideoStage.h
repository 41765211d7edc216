// FFmpeg writes the PSP video into the output folder. The output's name is reserved first, with the
// picture's beside it on a PSP's stick. The form for a source with a picture and sound, which
// nearly every source is, starts at once; the prober, started beside it, answers while FFmpeg is
// still loading, and a source of another kind (no sound, only a cover, subtitles to draw, another
// sound track) has that first converter replaced by the form that fits it. The converter's end is
// not taken before the answer and the room on the volume are known.
#pragma once

#include "jobs/ConverterStage.h"
#include "jobs/SourceProber.h"
#include "media/TrackChoice.h"

#include <optional>

namespace clipora {

// What the PSP stage is given beyond its input.
struct PspVideoOrder {
    QString Title;
    // The video whose subtitle files beside it count as its tracks; empty for none.
    QString SubtitlesBeside;
    // The sound's language as the page's site gave it, for a download that does not tag it.
    QString SoundLanguage;
};

class PspVideoStage final : public ConverterStage {
    Q_OBJECT

public:
    PspVideoStage(const StageContext& context, const QString& input, PspVideoOrder order);

    pid_t HelperPid() const override { return Prober ? Prober->ProcessId() : 0; }

private:
    void Start() override;
    void Release() override;
    void NameReserved();
    void ProbeAnswered(const std::optional<SourceStreams>& streams);
    void RoomKnown();
    void TracksKnown(const std::vector<SubtitleTrack>& beside);
    bool HoldsProgress(const QString& record) const override;
    void ShowProgress(const QString& record) override;
    void ConverterEnded(int exitCode) override;
    void AddFacts(StageResult& result) override;

    PspVideoOrder Order;
    QStringList FirstForm;
    // The form without the subtitles, for when drawing them fails.
    QStringList FormWithoutSubtitles;
    std::optional<SourceStreams> Streams;
    std::unique_ptr<SourceProber> Prober;
};

}  // namespace clipora
