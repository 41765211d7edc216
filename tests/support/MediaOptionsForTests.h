// The sound and subtitle choices as tests write them in one line, and readable failure messages for
// them in GoogleTest assertions.
#pragma once

#include "media/MediaOptions.h"

#include <ostream>

namespace clipora {

inline MediaOptions Options(const QString& sound, SubtitleMode subtitles, const QString& subtitleLanguage, bool even)
{
    MediaOptions options;
    options.Sound = sound;
    options.Subtitles = subtitles;
    options.SubtitleLanguage = subtitleLanguage;
    options.EvenLoudness = even;
    return options;
}

inline void PrintTo(const MediaOptions& options, std::ostream* out)
{
    const char* const modes[] = {"foreign", "always", "never"};
    *out << "{sound \"" << options.Sound.toStdString() << "\", subtitles "
         << modes[static_cast<int>(options.Subtitles)] << " in \"" << options.SubtitleLanguage.toStdString()
         << "\", even loudness " << (options.EvenLoudness ? "on" : "off") << '}';
}

}  // namespace clipora
