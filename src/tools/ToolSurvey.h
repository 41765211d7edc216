// What a watch-page job of today has to work with: the yt-dlp and deno it would use, what that
// yt-dlp says about itself, and when Clipora's own copies were last fetched or found current. The
// survey runs tools (yt-dlp --version and --help), so it is made on the job's worker thread.
#pragma once

#include "ytdlp/ToolLocation.h"
#include "ytdlp/YtDlpFacts.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <optional>

namespace clipora {

struct ToolSurvey {
    FoundTool YtDlp;
    FoundTool Deno;
    YtDlpFacts Facts;                            // empty when yt-dlp was not asked
    std::optional<QDateTime> OwnYtDlpChecked;    // LastChecked of our own yt-dlp, when it is the one found
    std::optional<QDateTime> OwnDenoChecked;     // the same for deno
    // Clipora's own tool folder when it is there but not trusted (ToolFolderTrust): its copies
    // were passed over, and the job says so once (UntrustedToolFolderLine). Empty otherwise.
    QString RefusedOwnFolder;

    bool operator==(const ToolSurvey&) const = default;
};

// Where the tools are looked for (see LocateTool); `searchPath` serves both.
struct ToolPlaces {
    QString AppFolder;
    QString OwnToolFolder;
    QString SearchPath;
};

// Whether the facts of `ytDlp` matter: its release decides the offer when a copy of our own can be
// fetched (`canFetch`) and the user did not put it next to the program, and whether it takes a
// JavaScript runtime matters only when there is a deno.
bool FactsNeeded(const FoundTool& ytDlp, const FoundTool& deno, bool canFetch);

// Looks for both tools and asks the yt-dlp found when FactsNeeded (through `cache`, so each file is
// asked once per program run). An own tool folder that is not trusted counts as none, for finding
// copies and for whether one can be fetched. A `cancelled` flag that is set ends the questions at once; the
// survey is then of no use.
ToolSurvey SurveyTools(const ToolPlaces& places, YtDlpFactsCache& cache, const std::atomic<bool>& cancelled);

}  // namespace clipora
