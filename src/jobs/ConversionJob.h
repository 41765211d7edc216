// One conversion, from the Convert click to its output file, without a widget: it takes a value
// snapshot of what the user chose and runs the stages its plan gives one after another, each a
// stage object that owns what it runs and ends with a result (JobPlan). The job keeps the plan's
// results, its log and its outcome, and nothing else of its stages. It reports through signals, and
// ends in one place whatever ends it. A page that yt-dlp finds to be a playlist ends its job with the
// list of its entries, each then a job of its own.
#pragma once

#include "stages/JobFolder.h"
#include "stages/JobLog.h"
#include "jobs/JobPlan.h"
#include "stages/JobRequest.h"
#include "stages/Stage.h"
#include "net/HttpClient.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace clipora {

class ConversionJob : public QObject {
    Q_OBJECT

public:
    explicit ConversionJob(JobEnvironment environment, QObject* parent = nullptr);
    ~ConversionJob() override;

    // Starts a job; false when one is under way.
    bool Start(const JobRequest& request);
    // Starts a job of a row ahead of its turn, while the file before it converts: its download or
    // its prober runs, into the job's own folder, and what it writes is kept. It waits before any
    // stage that converts, writes into the output folder or asks the user, and before its end, so
    // that it is told, succeeds or fails in its own turn. False when a job is under way.
    bool StartAhead(const JobRequest& request);
    // Its turn has come: what it wrote is told, and it goes on.
    void Resume();
    // Ends a job that has not had its turn, without a word or a signal: what it ran goes, and its
    // folder with everything in it.
    void Drop();
    // Started ahead and still waiting for its turn.
    bool WaitingForTurn() const { return Active && Ahead; }
    // Ends the running job at once: its stage with all it runs, its partial output and intermediate
    // files deleted (without waiting for the output volume), "Stopped." and an empty line logged.
    void Stop();
    // The program is about to end from outside: as Stop, without the log lines.
    void EndForShutdown();
    bool Running() const { return Active; }
    // Counts the jobs started: code that gave up control for a while (a box) acts afterwards only
    // for the job it was acting for.
    unsigned Serial() const { return JobSerial; }

    const JobRequest& Request() const { return Choice; }
    // The stage under way; null between stages and when no job runs. For tests and reports.
    const Stage* CurrentStage() const { return Current.get(); }
    // The title the output is named after, as far as the running job knows it, or as the last job
    // ended with.
    QString Title() const { return Active ? JobTitle(Choice, Results) : LastTitle; }
    const JobEnvironment& Environment() const { return Env; }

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

private:
    void Begin(const JobRequest& request, bool ahead);
    // The plan's next step, once the stage before it has gone.
    void Advance();
    std::unique_ptr<Stage> MakeStage(const JobStep& step);
    void StageEnded(const StageResult& result);
    void AskToolUpdate();
    // A box of the job: nothing of the job acts while it is open. False when the job it was shown
    // for is no longer the one running once it closes.
    bool ShowMessage(const QString& text);
    bool StillRunning(unsigned serial) const { return Active && serial == JobSerial; }
    void ApplyHttpSettings();
    // Ends the stage under way from outside, and with it everything it ran.
    void AbandonStage();
    // The one end of every job.
    void End(JobOutcome outcome, const QString& output = QString());

    JobEnvironment Env;
    JobRequest Choice;
    bool Active = false;
    // Started ahead of its turn; Parked: waiting there at its next step.
    bool Ahead = false;
    bool Parked = false;
    bool ConvertingTold = false;
    unsigned JobSerial = 0;
    JobLog Log;
    JobFolder Folder;
    // One client for the program's life: cookies and connections carry over, as a browser's do.
    HttpClient IdHTTP;
    StageContext Context;
    JobResults Results;
    std::unique_ptr<Stage> Current;
    QString LastTitle;
};

}  // namespace clipora
