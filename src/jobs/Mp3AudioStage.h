// FFmpeg writes the MP3 into the output folder, once the prober has said what the source holds:
// the room it needs on the volume first, then its name, then the sound track the options take.
#pragma once

#include "jobs/ConverterStage.h"

#include <optional>

namespace clipora {

class Mp3AudioStage final : public ConverterStage {
    Q_OBJECT

public:
    // `streams`: what the prober said of the input; nothing when it could not say. `soundLanguage`:
    // the sound's language as the page's site gave it, for a download that does not tag it.
    Mp3AudioStage(const StageContext& context, const QString& input, const QString& title,
                  const std::optional<SourceStreams>& streams, const QString& soundLanguage);

private:
    void Start() override;
    void NameReserved();
    bool HoldsProgress(const QString& record) const override;
    void ShowProgress(const QString& record) override;

    QString Title;
    std::optional<SourceStreams> Streams;
    QString SoundLanguage;
};

}  // namespace clipora
