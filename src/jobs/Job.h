// What a job is to whoever runs it (the row): started with the user's choices, held before the
// steps it may not take yet and let go on, stopped or discarded, heard through its signals until it
// ends once. ConversionJob is the job; tests give the row jobs of their own.
#pragma once

#include "jobs/JobPlan.h"
#include "stages/JobRequest.h"
#include "ytdlp/YtDlp.h"

#include <QObject>
#include <QString>
#include <functional>

namespace clipora {

// Which steps a job may take now; a step it may not take waits until the job is told to go on.
using StepGate = std::function<bool(const JobStep& step)>;

class Job : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts a job; false when one is under way. With a `gate`, the job takes only the steps it
    // lets through and waits before the first one it does not (its end is a step too), until the
    // gate is asked again.
    virtual bool Start(const JobRequest& request, StepGate gate = {}) = 0;
    // A job that waits asks its gate again, from the event loop, and takes its step when the gate
    // now lets it through.
    virtual void Recheck() = 0;
    // Started and waiting before a step its gate did not let through.
    virtual bool Waiting() const = 0;
    // Ends the job without a word or a signal: what it ran goes, and everything it made. For a job
    // nobody has heard of yet.
    virtual void Discard() = 0;
    // Ends the running job at once: its partial output and intermediate files deleted, "Stopped."
    // and an empty line logged, and Finished with the outcome Stopped.
    virtual void Stop() = 0;
    // The program is about to end from outside: as Stop, without the log lines, as a failed job.
    virtual void EndForShutdown() = 0;
    virtual bool Running() const = 0;
    virtual const JobRequest& Request() const = 0;
    // The title the output is named after, as far as the running job knows it, or as the last job
    // ended with.
    virtual QString Title() const = 0;

signals:
    // The log's operations: append a line, replace the last one, make sure a last line exists.
    void LogAppended(const QString& line);
    void LogLastReplaced(const QString& line);
    void LogLineEnsured();
    // A stage's progress was shown; `percent` is its share done, -1 when it is not known.
    void ProgressShown(int percent);
    // A box the user must see (a start that failed), and an error report.
    void MessageRequested(const QString& text);
    void ErrorReported(const QString& text);
    // The page was a playlist: its entries, at most as many as the request's limit. Finished, with
    // the outcome Listed, follows.
    void Listed(const clipora::PlaylistListing& listing);
    void Finished(clipora::JobOutcome outcome, const QString& outputFile);
    // The job has begun to convert: its download is done, and a row may start the next file's.
    void Converting();
    // The job offers to fetch a current yt-dlp (and deno) with `text`; the receiver, connected
    // directly, sets `accepted` to the user's answer.
    void ToolUpdateOffered(const QString& text, bool* accepted);
};

}  // namespace clipora
