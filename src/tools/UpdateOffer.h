// When a watch-page job offers to fetch a current yt-dlp (and deno) of Clipora's own, what the
// question says, and when copies already fetched are refreshed without a question.
#pragma once

#include "ytdlp/ToolLocation.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace clipora {

// Clipora's own copies are looked at again after this many days once the user has said Yes.
inline constexpr int OwnCopyRefreshDays = 7;

enum class ToolUpdateStep {
    None,    // the job goes on with the tools there are
    Ask,     // the question box, UpdateOfferText
    Fetch,   // FetchYtDlp (and FetchDeno when DenoWanted) without asking
};

struct ToolUpdateSituation {
    FoundTool YtDlp;                         // the one the job would use
    std::optional<QDate> Release;            // its release (YtDlpFacts), nothing when it gave none
    bool UpdateRemembered = false;           // the user said Yes once ([yt-dlp] update=1)
    bool AskedThisRun = false;               // the question was shown in this program run
    std::optional<QDateTime> OwnCopyChecked; // LastChecked of Clipora's own yt-dlp
    QDateTime Now;
};

// A yt-dlp next to the program is the one the user chose and is never replaced. Otherwise a
// missing, outdated (older than 90 days) or dateless yt-dlp is asked about once per run, or
// fetched at once when the user said Yes before; our own copy is then also refreshed once it was
// last checked more than OwnCopyRefreshDays ago.
ToolUpdateStep DecideToolUpdate(const ToolUpdateSituation& situation);

// Whether a fetch of yt-dlp should bring deno too: there is none, or it is our own copy and was
// last checked more than OwnCopyRefreshDays ago.
bool DenoWanted(const FoundTool& deno, const std::optional<QDateTime>& ownCopyChecked, const QDateTime& now);

// When our own copy at `path` was installed or last found up to date (its modification time, which
// the fetch renews); nothing when there is no file.
std::optional<QDateTime> LastChecked(const QString& path);

// The question. `ytDlpFound`: whether there is a yt-dlp at all; `release`: its release date when it
// told one; `denoFound`: whether a deno was found (then only yt-dlp is offered).
QString UpdateOfferText(bool ytDlpFound, const std::optional<QDate>& release, bool denoFound);

}  // namespace clipora
