// The plan of a job as a plain value: from the user's choices and the results of the stages so far,
// the next stage with its typed order, or the job's end with its last lines. Nothing here runs or
// asks anything.
#pragma once

#include "stages/JobRequest.h"
#include "stages/StageOrder.h"
#include "stages/StageResult.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace clipora {

// Listed: the page was a playlist, whose entries (Listed) are for jobs of their own.
enum class JobOutcome { Converted, Failed, Stopped, Listed };

struct JobStep {
    enum class Act {
        Run,             // the stage `Order` names
        AskToolUpdate,   // the user is asked whether to fetch current tools (a ToolQuestion result)
        Finish,          // the job ends with `Outcome`
    };
    Act What = Act::Finish;
    // Run: what the stage works on, all it needs of the results before it.
    std::optional<StageOrder> Order;
    JobOutcome Outcome = JobOutcome::Failed;
    // Finish: the job's last lines, a box to read before the end, the file that came of the job.
    QStringList Lines;
    QString Message;
    QString Output;

    bool operator==(const JobStep&) const = default;
};

using JobResults = std::vector<StageResult>;

JobStep NextStep(const JobRequest& request, const JobResults& results);

// The title the output is named after: the page's (yt-dlp's, or the old page's), else the local
// file's name without its extension.
QString JobTitle(const JobRequest& request, const JobResults& results);
// The last result of `kind`; null when there is none.
const StageResult* LastOf(const JobResults& results, StageKind kind);
// The files on the output volume the job made and that are no result unless the job converts: its
// output and the picture beside it.
QStringList OutputsMade(const JobResults& results);

// A listed playlist as the log tells it, and the entries the job hands on: at most `limit` of them
// (0: all). `address` names a list without a title.
struct PlaylistTold {
    QStringList Lines;
    PlaylistListing Kept;
};
PlaylistTold TellPlaylist(const PlaylistListing& listing, int limit, const QString& address);

}  // namespace clipora
