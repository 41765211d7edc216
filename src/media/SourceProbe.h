// What a source file holds, as FFmpeg's own prober reports it: whether it has a moving picture,
// a cover picture, sound, how long it lasts, and its sound and subtitle tracks with their languages;
// or that it names other files, which the prober was not let open.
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
    // How long the source lasts, when the prober knows it: its container's word, unless that passes
    // the longest sound or picture by far (a subtitle "until the next" one, 2^32 ms long, makes the
    // container last for weeks); that stream's length then, which is what a conversion takes.
    std::optional<double> Seconds;
    std::vector<AudioTrack> AudioTracks;
    std::vector<SubtitleTrack> Subtitles;
    // The cover picture's place among the video streams, for a form that maps it.
    int CoverIndex = 0;
    // The moving picture's size, 0 when not known: what decoding it takes.
    int Width = 0;
    int Height = 0;
    // The source is a playlist, a manifest or a list of files (InputFormats.h): it names other
    // files, and was not opened. Nothing else above is known then.
    bool NamesOtherFiles = false;
    // The reader that opened it, by FFmpeg's name for it ("mov,mp4,m4a,3gp,3g2,mj2"); empty when the
    // prober did not say.
    QString Reader;

    bool operator==(const SourceStreams&) const = default;
};

// The prober's command: only the fields above (each stream's own length too), as JSON, nothing else
// on its output; the source is opened only by the readers of `formats` (a list as
// InputFormats.h gives the prober, ProberFormats), and a source it cannot open is answered with
// FFmpeg's error.
QStringList ProbeCommand(const QString& appFolder, const QString& input, const QString& formats);

// The error FFmpeg's prober reports for a source whose reader is not on the list (AVERROR(EINVAL)),
// as it reports the code: {"error": {"code": -22, ...}}. clipora-probe answers the same, with the
// refused reader's name beside it ({"format": {"format_name": ...}}), where FFmpeg's prober cannot
// tell it.
inline constexpr int RefusedFormatCode = -22;

// The prober's JSON output read into what the source holds; nothing when it is not the prober's
// answer (not JSON, no list of streams) or an error other than a refusal of a reader of other
// files. FFmpeg's prober does not name the reader it refused: its refusal counts as one of those,
// as the lists leave out little else that a file is ever taken for.
std::optional<SourceStreams> ParseProbeOutput(const QByteArray& json);

}  // namespace clipora
