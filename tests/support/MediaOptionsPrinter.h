// Readable failure messages for the sound and subtitle choices in GoogleTest assertions.
#pragma once

#include "media/MediaOptions.h"

#include <ostream>

namespace clipora {

inline void PrintTo(const MediaOptions& options, std::ostream* out)
{
    const char* const modes[] = {"foreign", "always", "never"};
    *out << "{sound \"" << options.Sound.toStdString() << "\", subtitles "
         << modes[static_cast<int>(options.Subtitles)] << " in \"" << options.SubtitleLanguage.toStdString()
         << "\", even loudness " << (options.EvenLoudness ? "on" : "off") << '}';
}

}  // namespace clipora
