#include "jobs/ConversionJob.h"

#include "stages/MencoderStage.h"
#include "stages/Mp3AudioStage.h"
#include "stages/PageFetchStage.h"
#include "stages/PictureStage.h"
#include "stages/ProbeStage.h"
#include "stages/PspVideoStage.h"
#include "stages/StreamDownloadStage.h"
#include "stages/ToolFetchStage.h"
#include "stages/ToolSurveyStage.h"
#include "stages/YtDlpStage.h"
#include "media/FileNames.h"
#include "tools/UpdateOffer.h"

#include <utility>

namespace clipora {

ConversionJob::ConversionJob(JobEnvironment environment, QObject* parent)
    : QObject(parent), Env(std::move(environment)), Folder(Env.TempNameCounterStart),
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

namespace {

// What a job may do before its turn: fetch its page and stream, look at its tools, download with
// yt-dlp and probe its source, all in its own folder, none of it in the output folder or a box.
bool RunsAhead(const JobStep& step)
{
    if (step.What != JobStep::Act::Run)
        return false;
    switch (step.Kind) {
    case StageKind::PageFetch:
    case StageKind::StreamDownload:
    case StageKind::ToolSurvey:
    case StageKind::YtDlp:
    case StageKind::Probe:
        return true;
    default:
        return false;
    }
}

bool Converts(const JobStep& step)
{
    return step.What == JobStep::Act::Run &&
           (step.Kind == StageKind::Mencoder || step.Kind == StageKind::PspVideo || step.Kind == StageKind::Mp3Audio);
}

}  // namespace

bool ConversionJob::Start(const JobRequest& request)
{
    if (Active)
        return false;
    Begin(request, false);
    return true;
}

bool ConversionJob::StartAhead(const JobRequest& request)
{
    if (Active)
        return false;
    Begin(request, true);
    return true;
}

void ConversionJob::Begin(const JobRequest& request, bool ahead)
{
    Choice = request;
    Active = true;
    Ahead = ahead;
    Parked = false;
    ConvertingTold = false;
    ++JobSerial;
    Results.clear();
    Log.Restart();
    if (ahead)
        Log.Keep();
    LastTitle.clear();
    // Every page step ends with an empty line, below the converter's start line when it hands over.
    if (Choice.PageInput)
        Log.HoldBlankLine();
    Advance();
}

void ConversionJob::Resume()
{
    if (!WaitingForTurn())
        return;
    Ahead = false;
    Log.Tell();
    if (!std::exchange(Parked, false))
        return;
    // From the event loop: the step may end the job, and the row that gave the turn is still in
    // its own handler.
    const unsigned serial = JobSerial;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (StillRunning(serial))
                Advance();
        },
        Qt::QueuedConnection);
}

void ConversionJob::Drop()
{
    if (!WaitingForTurn())
        return;
    AbandonStage();
    Folder.Remove();
    Active = false;
    Ahead = false;
    Parked = false;
    Results.clear();
    Log.Restart();
}

void ConversionJob::Advance()
{
    const JobStep step = NextStep(Choice, Results);
    if (!RunsAhead(step) && Ahead) {
        Parked = true;
        return;
    }
    if (Converts(step) && !std::exchange(ConvertingTold, true))
        emit Converting();
    switch (step.What) {
    case JobStep::Act::Run: {
        Current = MakeStage(step);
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

std::unique_ptr<Stage> ConversionJob::MakeStage(const JobStep& step)
{
    const QString title = JobTitle(Choice, Results);
    switch (step.Kind) {
    case StageKind::PageFetch:
        return std::make_unique<PageFetchStage>(Context, step.Input);
    case StageKind::StreamDownload:
        return std::make_unique<StreamDownloadStage>(Context, LastOf(Results, StageKind::PageFetch)->Page);
    case StageKind::ToolSurvey:
        return std::make_unique<ToolSurveyStage>(Context);
    case StageKind::ToolQuestion:
        // The user's answer, not a stage: AskToolUpdate takes it.
        break;
    case StageKind::ToolFetch:
        return std::make_unique<ToolFetchStage>(Context, LastOf(Results, StageKind::ToolSurvey)->Tools);
    case StageKind::YtDlp: {
        const StageResult* fetched = LastOf(Results, StageKind::ToolFetch);
        const StageResult& tools = fetched ? *fetched : *LastOf(Results, StageKind::ToolSurvey);
        return std::make_unique<YtDlpStage>(Context, Choice.Input, tools.Tools);
    }
    case StageKind::Probe:
        return std::make_unique<ProbeStage>(Context, step.Input);
    case StageKind::Mencoder:
        return std::make_unique<MencoderStage>(Context, step.Input, AviName(Choice, Results));
    case StageKind::PspVideo: {
        const StageResult* download = LastOf(Results, StageKind::YtDlp);
        return std::make_unique<PspVideoStage>(Context, step.Input,
                                               PspVideoOrder{title, LastOf(Results, StageKind::Probe)->Streams,
                                                             SubtitlesBeside(Choice, Results),
                                                             download ? download->SoundLanguage : QString()});
    }
    case StageKind::Mp3Audio: {
        const StageResult* download = LastOf(Results, StageKind::YtDlp);
        Mp3Order order{title, LastOf(Results, StageKind::Probe)->Streams, QString(), QString(), QString()};
        if (download) {
            order.SoundLanguage = download->SoundLanguage;
            order.Artist = download->Artist;
            order.CoverFile = download->PagePicture;
        }
        return std::make_unique<Mp3AudioStage>(Context, step.Input, order);
    }
    case StageKind::Picture: {
        const StageResult& video = *LastOf(Results, StageKind::PspVideo);
        const StageResult* download = LastOf(Results, StageKind::YtDlp);
        const double seconds = video.Streams ? video.Streams->Seconds.value_or(0) : 0;
        return std::make_unique<PictureStage>(
            Context, PictureOrder{video.File, video.PictureFile, download ? download->PagePicture : QString(), seconds});
    }
    }
    return nullptr;
}

void ConversionJob::StageEnded(const StageResult& result)
{
    // The stage has ended and goes, once its own handler is over; nothing of it acts any more.
    Current.release()->deleteLater();
    Results.push_back(result);
    if (!result.ErrorReport.isEmpty())
        emit ErrorReported(result.ErrorReport);
    // A converter's intermediate input is read by nothing after it.
    const bool converter = result.Kind == StageKind::Mencoder || result.Kind == StageKind::PspVideo ||
                           result.Kind == StageKind::Mp3Audio;
    if (converter && Folder.Holds(result.Input))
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
    Current.reset();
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
    // What the job made on the output volume is no result unless it converted; it goes whenever the
    // volume answers, and the window does not wait for it.
    if (outcome != JobOutcome::Converted) {
        for (const QString& made : OutputsMade(Results))
            Env.Volume->Do(VolumeDoor::PlaceOf(made), [made] { DeleteFileIfExists(made); });
    }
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
