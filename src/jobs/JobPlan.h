// The plan of a job as a plain value: from the user's choices and the results of the stages so far,
// the next stage and what it works on, or the job's end with its last lines. Nothing here runs or
// asks anything.
#pragma once

#include "stages/JobRequest.h"
#include "stages/StageResult.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace clipora {

// Listed: the page was a playlist, whose entries (Listed) are for jobs of their own.
enum class JobOutcome { Converted, Failed, Stopped, Listed };

struct JobStep {
    enum class Act {
        Run,             // the stage `Kind` on `Input`
        AskToolUpdate,   // the user is asked whether to fetch current tools (a ToolQuestion result)
        Finish,          // the job ends with `Outcome`
    };
    Act What = Act::Finish;
    StageKind Kind = StageKind::PageFetch;
    QString Input;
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
// The name before ".avi" of MEncoder's output: a page's video id (which names its FLV too), else
// the title.
QString AviName(const JobRequest& request, const JobResults& results);
// The video whose subtitle files beside it count as its tracks: the user's own file, or yt-dlp's
// download with the subtitles it fetched; empty for none.
QString SubtitlesBeside(const JobRequest& request, const JobResults& results);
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
