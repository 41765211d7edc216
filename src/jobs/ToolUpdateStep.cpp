// The tools of a watch page of today: which yt-dlp and deno there are and what that yt-dlp says about
// itself, the offer to fetch current ones of Clipora's own, and the fetch as a step of the job. Every
// part that runs a tool or waits for the network runs on the job's worker thread; its log lines come
// back to the job in order, and the job's end cancels it and waits for it.
#include "jobs/ConversionJob.h"

#include "tools/ToolFetch.h"
#include "tools/UpdateOffer.h"
#include "ytdlp/ToolFolderTrust.h"

namespace clipora {

ToolPlaces ConversionJob::Places() const
{
    return {AppFolder, Environment.OwnToolFolder, Environment.YtDlpSearchPath};
}

// The worker of a stage, its result taken once the worker's own handler is over (the next stage
// ends this one, and its worker with it) and only while that stage is the one under way.
template <typename Work, typename Done>
void RunStageWork(ConversionJob* job, JobStage& stage, Work work, Done done)
{
    stage.Work = std::make_unique<WorkerStep>();
    stage.Work->Run<ToolSurvey>(std::move(work), [job, done = std::move(done)](const ToolSurvey& survey) {
        QMetaObject::invokeMethod(job, [done, survey] { done(survey); }, Qt::QueuedConnection);
    });
}

void ConversionJob::PrepareYtDlp(const QString& pageAddress)
{
    const ToolPlaces places = Places();
    const std::shared_ptr<YtDlpFactsCache> cache = Environment.YtDlpFactsStore;
    JobStage& stage = BeginStage(StageKind::ToolSurvey);
    RunStageWork(
        this, stage,
        [places, cache](const std::atomic<bool>& cancelled, const WorkerStep::Post&) {
            return SurveyTools(places, *cache, cancelled);
        },
        [this, serial = stage.Serial, pageAddress](const ToolSurvey& survey) {
            if (IsCurrent(serial))
                ToolsSurveyed(pageAddress, survey);
        });
}

void ConversionJob::ToolsSurveyed(const QString& pageAddress, const ToolSurvey& survey)
{
    const QDateTime now = Environment.Now();
    ToolUpdateSituation situation;
    situation.YtDlp = survey.YtDlp;
    situation.Release = survey.Facts.Release;
    situation.UpdateRemembered = Choice.ToolUpdates.UpdateRemembered;
    situation.AskedThisRun = Choice.ToolUpdates.AskedThisRun;
    situation.OwnCopyChecked = survey.OwnYtDlpChecked;
    situation.Now = now;
    // Another user could put a program into our own folder: its copies are not run, and nothing
    // is fetched there.
    if (!survey.RefusedOwnFolder.isEmpty())
        Append(UntrustedToolFolderLine(survey.RefusedOwnFolder));
    // Without a folder of our own there is nowhere to put a fetched copy.
    const ToolUpdateStep step = Environment.OwnToolFolder.isEmpty() || !survey.RefusedOwnFolder.isEmpty()
                                    ? ToolUpdateStep::None
                                    : DecideToolUpdate(situation);
    if (step == ToolUpdateStep::Ask) {
        bool accepted = false;
        const unsigned serial = JobSerial;
        ++Holds;
        emit ToolUpdateOffered(UpdateOfferText(survey.YtDlp.Origin != ToolOrigin::None, survey.Facts.Release,
                                               survey.Deno.Origin != ToolOrigin::None),
                               &accepted);
        --Holds;
        // The question box lets events in: a job ended meanwhile is not taken up again.
        if (!StillRunning(serial))
            return;
        if (!accepted) {
            UseTools(pageAddress, survey);
            return;
        }
    }
    if (step == ToolUpdateStep::None) {
        UseTools(pageAddress, survey);
        return;
    }
    FetchTools(pageAddress, DenoWanted(survey.Deno, survey.OwnDenoChecked, now));
}

void ConversionJob::FetchTools(const QString& pageAddress, bool withDeno)
{
    ToolFetchRequest ytDlp = YtDlpFetchRequest(AppFolder, Environment.OwnToolFolder, Choice.ToolUpdates.Releases);
    if (!Environment.ReleaseKeyring.isEmpty())
        ytDlp.Keyring = Environment.ReleaseKeyring;
    if (!Environment.ReleaseFingerprint.isEmpty())
        ytDlp.Fingerprint = Environment.ReleaseFingerprint;
    ytDlp.Gpgv = Environment.Gpgv;
    ytDlp.StallTimeout = Environment.HttpStallTimeout;
    ToolFetchRequest deno = DenoFetchRequest(Environment.OwnToolFolder, Choice.ToolUpdates.DenoReleases);
    deno.StallTimeout = Environment.HttpStallTimeout;
    const ToolPlaces places = Places();
    const std::shared_ptr<YtDlpFactsCache> cache = Environment.YtDlpFactsStore;

    JobStage& stage = BeginStage(StageKind::ToolFetch);
    RunStageWork(
        this, stage,
        [this, ytDlp, deno, withDeno, places, cache](const std::atomic<bool>& cancelled, const WorkerStep::Post& post) {
            const ToolFetchEvents events{
                [this, post](const QString& line) { post([this, line] { Append(line); }); },
                [this, post](const QString& line) { post([this, line] { ReplaceLast(line); }); }};
            const ToolFetchResult fetched = FetchYtDlp(ytDlp, events, cancelled);
            // deno is a step of its own: a yt-dlp that failed to come leaves the one there was,
            // which may well take a runtime too.
            if (withDeno && fetched.Outcome != ToolFetchOutcome::Cancelled)
                FetchDeno(deno, events, cancelled);
            // The tools there are now, new or old.
            return SurveyTools(places, *cache, cancelled);
        },
        [this, serial = stage.Serial, pageAddress](const ToolSurvey& survey) {
            if (IsCurrent(serial))
                UseTools(pageAddress, survey);
        });
}

void ConversionJob::UseTools(const QString& pageAddress, const ToolSurvey& survey)
{
    if (survey.YtDlp.Origin == ToolOrigin::None) {
        Append(QStringLiteral("Can't read Youtube video information."));
        EndPageStep();
        return;
    }
    DownloadWithYtDlp(survey.YtDlp.Path, pageAddress, survey.Deno.Path, survey.Facts.KnowsJsRuntimes);
}

}  // namespace clipora
