#include "jobs/ConversionJob.h"

#include "jobs/StageFactory.h"
#include "media/FileNames.h"
#include "tools/UpdateOffer.h"

#include <utility>

namespace clipora {

ConversionJob::ConversionJob(JobEnvironment environment, QObject* parent)
    : Job(parent), Env(std::move(environment)), Folder(Env.TempNameCounterStart),
      Context{Env, Choice, Log, Folder, IdHTTP}
{
    ApplyHttpSettings();
    connect(&Log, &JobLog::Appended, this, &ConversionJob::LogAppended);
    connect(&Log, &JobLog::LastReplaced, this, &ConversionJob::LogLastReplaced);
    connect(&Log, &JobLog::LineEnsured, this, &ConversionJob::LogLineEnsured);
    connect(&Log, &JobLog::ProgressShown, this, &ConversionJob::ProgressShown);
}

ConversionJob::~ConversionJob()
{
    // Whatever the stage under way still runs goes with it, and the job's own folder with it.
    AbandonStage();
}

void ConversionJob::ApplyHttpSettings()
{
    IdHTTP.SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    IdHTTP.SetRequestHeader("Accept", "*/*");
    IdHTTP.SetRequestHeader("User-Agent", "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)");
    IdHTTP.SetRequestHeader("Pragma", "no-cache");
    IdHTTP.SetRequestHeader("Cache-Control", "no-cache");
    IdHTTP.SetFollowRedirects(true);
    IdHTTP.SetStallTimeout(Env.HttpStallTimeout);
}

bool ConversionJob::Start(const JobRequest& request, StepGate gate)
{
    if (Active)
        return false;
    Choice = request;
    Active = true;
    Gate = std::move(gate);
    Held = false;
    ConvertingTold = false;
    ++JobSerial;
    Results.clear();
    Log.Restart();
    LastTitle.clear();
    // Every page step ends with an empty line, below the converter's start line when it hands over.
    if (Choice.PageInput)
        Log.HoldBlankLine();
    Advance();
    return true;
}

void ConversionJob::Recheck()
{
    if (!Active || !std::exchange(Held, false))
        return;
    // From the event loop: the step may end the job, and whoever asked is still in its own
    // handler. The gate is asked there, as the step is about to be taken.
    const unsigned serial = JobSerial;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (StillRunning(serial))
                Advance();
        },
        Qt::QueuedConnection);
}

void ConversionJob::Discard()
{
    if (!Active)
        return;
    AbandonStage();
    DeleteOutputsMade();
    Folder.Remove();
    Active = false;
    Gate = nullptr;
    Held = false;
    Results.clear();
    Log.Restart();
}

void ConversionJob::Advance()
{
    const JobStep step = NextStep(Choice, Results);
    if (Gate && !Gate(step)) {
        Held = true;
        return;
    }
    switch (step.What) {
    case JobStep::Act::Run: {
        if (FactsOf(KindOf(*step.Order)).Converts && !std::exchange(ConvertingTold, true))
            emit Converting();
        Current = MakeStage(Context, *step.Order);
        // Only the stage under way is heard: an ended one, or one of an ended job, is no longer the
        // job's.
        const Stage* stage = Current.get();
        connect(Current.get(), &Stage::Ended, this, [this, stage](const StageResult& result) {
            if (Current.get() == stage)
                StageEnded(result);
        });
        Current->Begin();
        return;
    }
    case JobStep::Act::AskToolUpdate:
        AskToolUpdate();
        return;
    case JobStep::Act::Finish:
        for (const QString& line : step.Lines)
            Log.Append(line);
        if (!step.Message.isEmpty() && !ShowMessage(step.Message))
            return;
        End(step.Outcome, step.Output);
        return;
    }
}

void ConversionJob::StageEnded(const StageResult& result)
{
    // The stage has ended and goes, once its own handler is over; nothing of it acts any more.
    Current.release()->deleteLater();
    Results.push_back(result);
    if (!result.ErrorReport.isEmpty())
        emit ErrorReported(result.ErrorReport);
    // A converter's intermediate input is read by nothing after it.
    if (FactsOf(result.Kind).Converts && Folder.Holds(result.Input))
        DeleteFileIfExists(result.Input);
    Advance();
}

void ConversionJob::AskToolUpdate()
{
    const StageResult& survey = *LastOf(Results, StageKind::ToolSurvey);
    bool accepted = false;
    const unsigned serial = JobSerial;
    emit ToolUpdateOffered(UpdateOfferText(survey.Tools.YtDlp.Origin != ToolOrigin::None, survey.Tools.Facts.Release,
                                           survey.Tools.Deno.Origin != ToolOrigin::None),
                           &accepted);
    // The question box lets events in: a job ended meanwhile is not taken up again.
    if (!StillRunning(serial))
        return;
    StageResult answer;
    answer.Kind = StageKind::ToolQuestion;
    answer.Succeeded = accepted;
    answer.Tools = survey.Tools;
    Results.push_back(answer);
    Advance();
}

bool ConversionJob::ShowMessage(const QString& text)
{
    const unsigned serial = JobSerial;
    emit MessageRequested(text);
    return StillRunning(serial);
}

void ConversionJob::AbandonStage()
{
    if (!Current)
        return;
    Current->Abandon();
    if (const std::optional<StageResult>& undelivered = Current->Undelivered())
        Results.push_back(*undelivered);
    Current.reset();
}

// What the job made on the output volume is no result unless it converted; it goes whenever the
// volume answers, and the window does not wait for it.
void ConversionJob::DeleteOutputsMade()
{
    for (const QString& made : OutputsMade(Results))
        Env.Volume->Do(VolumeDoor::PlaceOf(made), [made] { DeleteFileIfExists(made); });
}

void ConversionJob::Stop()
{
    if (!Active)
        return;
    AbandonStage();
    Log.DropBlankLine();
    Log.Append(QStringLiteral("Stopped."));
    Log.Append(QString());
    End(JobOutcome::Stopped);
}

void ConversionJob::EndForShutdown()
{
    if (!Active)
        return;
    AbandonStage();
    Log.DropBlankLine();
    End(JobOutcome::Failed);
}

void ConversionJob::End(JobOutcome outcome, const QString& output)
{
    if (!Active)
        return;
    Log.ReleaseBlankLine();
    AbandonStage();
    if (outcome != JobOutcome::Converted)
        DeleteOutputsMade();
    Folder.Remove();
    LastTitle = JobTitle(Choice, Results);
    std::optional<PlaylistListing> listing;
    if (outcome == JobOutcome::Listed) {
        const StageResult* listed = LastOf(Results, StageKind::YtDlp);
        listing = TellPlaylist(*listed->Listing, Choice.PlaylistLimit, Choice.Input).Kept;
    }
    Active = false;
    Results.clear();
    if (listing)
        emit Listed(*listing);
    emit Finished(outcome, outcome == JobOutcome::Converted ? output : QString());
}

}  // namespace clipora
