// What the user chose about a conversion's sound and subtitles, for every job until changed.
#pragma once

#include <QString>

namespace clipora {

// When subtitles are drawn into the picture: only when the sound is in another language than the
// subtitle language (and the sound's language is known), always, or never. A forced track in the
// sound's language is drawn whatever this says.
enum class SubtitleMode { Foreign, Always, Never };

struct MediaOptions {
    QString Sound;              // the sound language wanted; empty: the track the file marks
    SubtitleMode Subtitles = SubtitleMode::Foreign;
    QString SubtitleLanguage;   // empty: the desktop's language
    bool EvenLoudness = false;

    bool operator==(const MediaOptions&) const = default;
};

}  // namespace clipora
