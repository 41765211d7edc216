// What the window knows at the click about Clipora's own yt-dlp and deno: what the user said to the
// offer to fetch them, and where their releases are fetched from.
#pragma once

#include <QString>
#include <optional>

namespace clipora {

struct ToolUpdateChoice {
    bool UpdateRemembered = false;          // the user said Yes once ([yt-dlp] update=1)
    bool AskedThisRun = false;              // the offer was shown in this program run
    std::optional<QString> Releases;        // a mirror of yt-dlp's release files ([yt-dlp] releases)
    std::optional<QString> DenoReleases;    // a mirror of deno's ([yt-dlp] denoreleases)
};

}  // namespace clipora
