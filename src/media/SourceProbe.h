// What a source file holds, as FFmpeg's own prober reports it: whether it has a moving picture,
// a cover picture, sound, how long it lasts, and its sound and subtitle tracks with their languages.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace clipora {

// A sound track of the source; `Index` counts the sound tracks only, as "-map 0:a:N" does.
struct AudioTrack {
    int Index = 0;
    QString Language;   // as the file tags it; empty when it does not
    bool Default = false;
    int SampleRate = 0;   // 0 when not known
    bool operator==(const AudioTrack&) const = default;
};

// A subtitle track: one of the source's own (`Index` counting the subtitle tracks only), or a file
// of its own beside the video (`File`).
struct SubtitleTrack {
    int Index = 0;
    QString File;
    QString Codec;      // the prober's codec name: "subrip", "ass", "hdmv_pgs_subtitle", ...
    QString Language;
    bool Default = false;
    bool Forced = false;
    bool operator==(const SubtitleTrack&) const = default;
};

struct SourceStreams {
    bool Video = false;      // a moving picture
    bool CoverArt = false;   // a still picture attached to the sound (an MP3's cover)
    bool Audio = false;
    std::optional<double> Seconds;   // the source's duration, when the prober knows it
    std::vector<AudioTrack> AudioTracks;
    std::vector<SubtitleTrack> Subtitles;
    // The cover picture's place among the video streams, for a form that maps it.
    int CoverIndex = 0;

    bool operator==(const SourceStreams&) const = default;
};

// The prober's command: only the fields above, as JSON, nothing else on its output.
QStringList ProbeCommand(const QString& appFolder, const QString& input);

// The prober's JSON output read into what the source holds; nothing when it is not the prober's
// answer (not JSON, no list of streams).
std::optional<SourceStreams> ParseProbeOutput(const QByteArray& json);

}  // namespace clipora
