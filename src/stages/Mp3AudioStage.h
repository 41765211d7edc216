// FFmpeg writes the MP3 into the output folder, once the prober has said what the source holds:
// the room it needs on the volume first, then its name, then the sound track the options take.
#pragma once

#include "stages/ConverterStage.h"

#include <optional>

namespace clipora {

// What the MP3 stage is given beyond its input.
struct Mp3Order {
    QString Title;
    // What the prober said of the input; nothing when it could not say.
    std::optional<SourceStreams> Streams;
    // The sound's language as the page's site gave it, for a download that does not tag it.
    QString SoundLanguage;
    // A page's uploader and its picture, for the MP3's artist and cover; empty for a local file,
    // whose own tags and cover stay.
    QString Artist;
    QString CoverFile;
};

class Mp3AudioStage final : public ConverterStage {
    Q_OBJECT

public:
    Mp3AudioStage(const StageContext& context, const QString& input, Mp3Order order);

private:
    void Start() override;
    void NameReserved();
    bool HoldsProgress(const QString& record) const override;
    void ShowProgress(const QString& record) override;

    Mp3Order Order;
};

}  // namespace clipora
