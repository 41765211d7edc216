// Which sound track a conversion takes and which subtitle track it draws into the picture, from
// what the prober found, the subtitle files beside the source and the user's options; and the log
// line that says what was chosen.
#pragma once

#include "media/MediaOptions.h"
#include "media/SourceProbe.h"

#include <QString>
#include <optional>
#include <vector>

namespace clipora {

// How a subtitle track can be drawn into the picture: as text through libass, as pictures
// through an overlay, or not at all.
enum class SubtitleDrawing { Text, Bitmap, None };
SubtitleDrawing DrawingOf(const QString& codec);

// What of the source the converter takes, as the forms hand it on.
struct TrackSelection {
    // The sound track among the sound tracks; none: the first for a PSP video, FFmpeg's own pick
    // for an MP3 (as when the source has one track).
    std::optional<int> Audio;
    // The cover picture among the video streams, which an MP3 keeps (unless given another).
    std::optional<int> Cover;
    std::optional<SubtitleTrack> Subtitle;   // drawn into the picture
    bool EvenLoudness = false;
    int SampleRate = 0;                      // the chosen sound's rate; 0 when not known

    bool operator==(const TrackSelection&) const = default;
};

struct TrackChoice {
    TrackSelection Selection;
    // "Sound: Japanese; subtitles: English, drawn into the picture."; empty when there was no
    // choice (one sound track at most and no subtitles).
    QString Line;
    // Said when the subtitles the options called for cannot be drawn; empty otherwise.
    QString UndrawableLine;
};

// `sidecars`: subtitle files beside the source (SidecarSubtitles). `soundLanguage`: the sound's
// language when the source does not tag it (a page's, as its site said). `audioOnly`: an MP3,
// for which subtitles play no part.
TrackChoice ChooseTracks(const SourceStreams& streams, const std::vector<SubtitleTrack>& sidecars,
                         const MediaOptions& options, const QString& desktopLanguage,
                         const QString& soundLanguage = QString(), bool audioOnly = false);

// The subtitle files beside `video` with its base name: "film.srt", "film.en.srt", "film.ass",
// "film.forced.en.vtt"; their language and "forced" are taken from the name, and each counts as
// marked default. In name order.
std::vector<SubtitleTrack> SidecarSubtitles(const QString& video);

}  // namespace clipora
