// One conversion, from the Convert click to its output file, without a widget: it takes a value
// snapshot of what the user chose and runs the stages its plan gives one after another, each a
// stage object that owns what it runs and ends with a result (JobPlan). The job keeps the plan's
// results, its log and its outcome, and nothing else of its stages. It reports through signals, and
// ends in one place whatever ends it. A page that yt-dlp finds to be a playlist ends its job with the
// list of its entries, each then a job of its own.
#pragma once

#include "jobs/Job.h"
#include "jobs/JobPlan.h"
#include "net/HttpClient.h"
#include "stages/JobFolder.h"
#include "stages/JobLog.h"
#include "stages/JobRequest.h"
#include "stages/Stage.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace clipora {

class ConversionJob final : public Job {
    Q_OBJECT

public:
    explicit ConversionJob(JobEnvironment environment, QObject* parent = nullptr);
    ~ConversionJob() override;

    bool Start(const JobRequest& request, StepGate gate = {}) override;
    void Recheck() override;
    bool Waiting() const override { return Active && Held; }
    void Discard() override;
    // Its stage ends with all it runs, without waiting for the output volume.
    void Stop() override;
    void EndForShutdown() override;
    bool Running() const override { return Active; }
    const JobRequest& Request() const override { return Choice; }
    QString Title() const override { return Active ? JobTitle(Choice, Results) : LastTitle; }

    // The stage under way; null between stages and when no job runs. For tests and reports.
    const Stage* CurrentStage() const { return Current.get(); }
    const JobEnvironment& Environment() const { return Env; }

private:
    // The plan's next step, once the stage before it has gone.
    void Advance();
    void StageEnded(const StageResult& result);
    void AskToolUpdate();
    // A box of the job: nothing of the job acts while it is open. False when the job it was shown
    // for is no longer the one running once it closes.
    bool ShowMessage(const QString& text);
    bool StillRunning(unsigned serial) const { return Active && serial == JobSerial; }
    void ApplyHttpSettings();
    // Ends the stage under way from outside, and with it everything it ran; a result it had not
    // delivered yet is the job's all the same.
    void AbandonStage();
    void DeleteOutputsMade();
    // The one end of every job.
    void End(JobOutcome outcome, const QString& output = QString());

    JobEnvironment Env;
    JobRequest Choice;
    bool Active = false;
    StepGate Gate;
    // Waiting before a step the gate did not let through.
    bool Held = false;
    bool ConvertingTold = false;
    // Counts the jobs started: code that gave up control for a while (a box) acts afterwards only
    // for the job it was acting for.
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
