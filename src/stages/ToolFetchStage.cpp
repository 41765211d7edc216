/*
 * Start copies what the fetches need out of the context into two requests, and the worker runs
 * yt-dlp's fetch, then perhaps deno's, then a survey of the tool places. Log lines travel back
 * through post, and the survey becomes the stage's result. A failed fetch does not fail the stage:
 * the survey tells what is there afterwards.
 */
#include "stages/ToolFetchStage.h"

#include "stages/ToolSurveyStage.h"
#include "tools/ToolFetch.h"

namespace clipora {

ToolFetchStage::ToolFetchStage(const StageContext& context, const ToolFetchOrder& order)
    : Stage(StageKind::ToolFetch, context), Before(order.Before)
{
}

ToolFetchStage::~ToolFetchStage()
{
    // Release is virtual: once the base destructor runs, a call could no longer reach this class's
    // version.
    Release();
}

void ToolFetchStage::Start()
{
    const JobEnvironment& environment = Context.Environment;
    const ToolUpdateChoice& choice = Context.Request.ToolUpdates;
    ToolFetchRequest ytDlp = YtDlpFetchRequest(environment.AppFolder, environment.OwnToolFolder, choice.Releases);
    // An empty setting keeps what YtDlpFetchRequest filled in.
    if (!environment.ReleaseKeyring.isEmpty())
        ytDlp.Keyring = environment.ReleaseKeyring;
    if (!environment.ReleaseFingerprint.isEmpty())
        ytDlp.Fingerprint = environment.ReleaseFingerprint;
    ytDlp.Gpgv = environment.Gpgv;
    ytDlp.StallTimeout = environment.HttpStallTimeout;
    ToolFetchRequest deno = DenoFetchRequest(environment.OwnToolFolder, choice.DenoReleases);
    deno.StallTimeout = environment.HttpStallTimeout;
    const bool withDeno = DenoWanted(Before.Deno, Before.OwnDenoChecked, environment.Now());
    const ToolPlaces places = ToolSurveyStage::Places(environment);
    // The worker's copy of the pointer keeps the cache alive while it surveys.
    const std::shared_ptr<YtDlpFactsCache> cache = environment.YtDlpFactsStore;
    JobLog& log = Context.Log;

    Work = std::make_unique<WorkerStep>();
    Work->Run<ToolSurvey>(
        [&log, ytDlp, deno, withDeno, places, cache](const std::atomic<bool>& cancelled, const WorkerStep::Post& post) {
            // The lines come back in order, and only while the step runs.
            const ToolFetchEvents events{[&log, post](const QString& line) { post([&log, line] { log.Append(line); }); },
                                         [&log, post](const QString& line) { post([&log, line] { log.ReplaceLast(line); }); }};
            const ToolFetchResult fetched = FetchYtDlp(ytDlp, events, cancelled);
            // deno is a step of its own: a yt-dlp that failed to come leaves the one there was,
            // which may well take a runtime too.
            if (withDeno && fetched.Outcome != ToolFetchOutcome::Cancelled)
                FetchDeno(deno, events, cancelled);
            return SurveyTools(places, *cache, cancelled);
        },
        [this](const ToolSurvey& survey) {
            // Queued, so that the worker's own handler has returned before Finish: the stage's end
            // joins the worker.
            QMetaObject::invokeMethod(
                this,
                [this, survey] {
                    StageResult result = NewResult();
                    result.Succeeded = true;
                    result.Tools = survey;
                    Finish(result);
                },
                Qt::QueuedConnection);
        });
}

void ToolFetchStage::Release()
{
    // Resetting an empty pointer does nothing, so the destructor may repeat this.
    Work.reset();
}

}  // namespace clipora
