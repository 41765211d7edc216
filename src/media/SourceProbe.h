// What a source file holds, as FFmpeg's own prober reports it: whether it has a moving picture,
// a cover picture, sound, and how long it lasts.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace clipora {

struct SourceStreams {
    bool Video = false;      // a moving picture
    bool CoverArt = false;   // a still picture attached to the sound (an MP3's cover)
    bool Audio = false;
    std::optional<double> Seconds;   // the source's duration, when the prober knows it

    bool operator==(const SourceStreams&) const = default;
};

// The prober's command: only the fields above, as JSON, nothing else on its output.
QStringList ProbeCommand(const QString& appFolder, const QString& input);

// The prober's JSON output read into what the source holds; nothing when it is not the prober's
// answer (not JSON, no list of streams).
std::optional<SourceStreams> ParseProbeOutput(const QByteArray& json);

}  // namespace clipora
