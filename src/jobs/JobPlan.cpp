#include "jobs/JobPlan.h"

#include "base/Text.h"
#include "stages/JobEnvironment.h"
#include "media/FileNames.h"
#include "media/InputFormats.h"

#include <algorithm>

namespace clipora {

namespace {

JobStep Run(StageOrder order)
{
    JobStep step;
    step.What = JobStep::Act::Run;
    step.Order = std::move(order);
    return step;
}

JobStep Finish(JobOutcome outcome, QStringList lines = {}, const QString& output = QString())
{
    JobStep step;
    step.Outcome = outcome;
    step.Lines = std::move(lines);
    step.Output = output;
    return step;
}

bool IsFlash(const QString& path)
{
    const QString ext = AsciiLower(ExtensionOf(path));
    return ext == ".flv" || ext == ".swf";
}

// The name before ".avi" of MEncoder's output: a page's video id (which names its FLV too), else
// the title.
QString AviName(const JobRequest& request, const JobResults& results)
{
    if (const StageResult* page = LastOf(results, StageKind::PageFetch))
        return SafeTempNamePart(page->Page.VideoId);
    return JobTitle(request, results);
}

// The video whose subtitle files beside it count as its tracks: the user's own file, or yt-dlp's
// download with the subtitles it fetched; empty for none.
QString SubtitlesBeside(const JobRequest& request, const JobResults& results)
{
    if (const StageResult* download = LastOf(results, StageKind::YtDlp); download && download->Succeeded)
        return download->File;
    return request.PageInput ? QString() : request.Input;
}

// A file to convert: Flash video goes through MEncoder first; then the prober says what the source
// holds, so that FFmpeg starts once with the form that fits it.
JobStep ConvertFile(const QString& file, bool throughMencoder, const JobRequest& request, const JobResults& results)
{
    if (throughMencoder)
        return Run(MencoderOrder{file, AviName(request, results)});
    return Run(ProbeOrder{file});
}

// The converter FFmpeg runs on what the prober said of `source`: what a page's download said of
// itself (its sound's language, uploader and picture) goes with it.
JobStep Convert(const JobRequest& request, const JobResults& results, const QString& source,
                const std::optional<SourceStreams>& streams)
{
    const QString title = JobTitle(request, results);
    const StageResult* download = LastOf(results, StageKind::YtDlp);
    const QString soundLanguage = download ? download->SoundLanguage : QString();
    if (!request.Mp3)
        return Run(PspVideoOrder{source, title, streams, SubtitlesBeside(request, results), soundLanguage});
    return Run(Mp3Order{source, title, streams, soundLanguage, download ? download->Artist : QString(),
                        download ? download->PagePicture : QString()});
}

// The tools yt-dlp runs with: those fetched, else those the survey found.
const ToolSurvey& ToolsFound(const JobResults& results)
{
    const StageResult* fetched = LastOf(results, StageKind::ToolFetch);
    return fetched ? fetched->Tools : LastOf(results, StageKind::ToolSurvey)->Tools;
}

const QString CantCreateOutput = QStringLiteral("Can't create output file.");
const QString CantReadVideoInformation = QStringLiteral("Can't read Youtube video information.");

// After the survey the user may be offered current tools (even when there are none at all), or
// they are fetched at once; after that, or a fetch, the tools there are are used.
JobStep AfterTools(const JobRequest& request, const JobResults& results, const StageResult& tools)
{
    if (tools.Kind == StageKind::ToolSurvey && tools.UpdateStep == ToolUpdateStep::Ask) {
        JobStep ask;
        ask.What = JobStep::Act::AskToolUpdate;
        return ask;
    }
    if (tools.Kind == StageKind::ToolSurvey && tools.UpdateStep == ToolUpdateStep::Fetch)
        return Run(ToolFetchOrder{tools.Tools});
    if (tools.Tools.YtDlp.Origin == ToolOrigin::None)
        return Finish(JobOutcome::Failed, {CantReadVideoInformation});
    return Run(YtDlpOrder{request.Input, ToolsFound(results)});
}

JobStep Converted(const StageResult& output)
{
    const bool audio = output.File.endsWith(QStringLiteral(".mp3"));
    return Finish(JobOutcome::Converted,
                  {(audio ? QStringLiteral("Output audio file: ") : QStringLiteral("Output video file: ")) + output.File},
                  output.File);
}

}  // namespace

const StageResult* LastOf(const JobResults& results, StageKind kind)
{
    const auto found =
        std::find_if(results.rbegin(), results.rend(), [kind](const StageResult& result) { return result.Kind == kind; });
    return found == results.rend() ? nullptr : &*found;
}

QString JobTitle(const JobRequest& request, const JobResults& results)
{
    if (const StageResult* download = LastOf(results, StageKind::YtDlp); download && download->Succeeded)
        return download->Title;
    if (const StageResult* page = LastOf(results, StageKind::PageFetch))
        return page->Page.VideoTitle;
    return request.PageInput ? QString() : TitleFromPath(request.Input);
}

QStringList OutputsMade(const JobResults& results)
{
    QStringList made;
    for (const StageResult& result : results) {
        if (!result.Succeeded)
            continue;
        if (FactsOf(result.Kind).MakesOutput)
            made << result.File;
        if (!result.PictureFile.isEmpty())
            made << result.PictureFile;
    }
    made.removeAll(QString());
    made.removeDuplicates();
    return made;
}

JobStep NextStep(const JobRequest& request, const JobResults& results)
{
    if (results.empty()) {
        if (!request.PageInput)
            return ConvertFile(request.Input, IsFlash(request.Input), request, results);
        // An entry's address is one yt-dlp listed: no page of the old form, so it goes to yt-dlp at
        // once, without the page fetch.
        return request.Entry ? Run(ToolSurveyOrder{}) : Run(PageFetchOrder{request.Input});
    }
    const StageResult& last = results.back();
    if (last.Stalled)
        return Finish(JobOutcome::Failed, {VolumeStalledLine});
    if (!last.Message.isEmpty()) {
        JobStep step = Finish(JobOutcome::Failed);
        step.Message = last.Message;
        return step;
    }
    switch (last.Kind) {
    case StageKind::PageFetch:
        if (!last.Succeeded)
            return Finish(JobOutcome::Failed);
        if (!last.Page.VideoId.isEmpty() && !last.Page.VideoToken.isEmpty())
            return Run(StreamDownloadOrder{last.Page});
        // A page of today holds none of the old markers: the downloader that follows the sites'
        // changes gets it.
        return Run(ToolSurveyOrder{});
    case StageKind::StreamDownload:
        if (!last.Succeeded)
            return Finish(JobOutcome::Failed);
        return ConvertFile(last.File, true, request, results);
    case StageKind::ToolSurvey:
    case StageKind::ToolFetch:
        return AfterTools(request, results, last);
    case StageKind::ToolQuestion:
        if (last.Succeeded)
            return Run(ToolFetchOrder{last.Tools});
        return AfterTools(request, results, last);
    case StageKind::YtDlp:
        if (last.Listing) {
            const PlaylistTold told = TellPlaylist(*last.Listing, request.PlaylistLimit, request.Input);
            return Finish(told.Kept.Entries.empty() ? JobOutcome::Failed : JobOutcome::Listed, told.Lines);
        }
        if (!last.Succeeded)
            return Finish(JobOutcome::Failed, {CantReadVideoInformation});
        // From here the job is a local one on the downloaded file.
        return ConvertFile(last.File, false, request, results);
    case StageKind::Mencoder:
        if (!last.Succeeded)
            return Finish(JobOutcome::Failed, {CantCreateOutput});
        return ConvertFile(last.File, false, request, results);
    case StageKind::Probe:
        // A playlist or a list of files is no video, and what it names is none of the job's.
        if (last.Streams && last.Streams->NamesOtherFiles)
            return Finish(JobOutcome::Failed, {NamesOtherFilesLine});
        // An MP3 is wanted of a source without sound: the user hears why nothing comes of it.
        if (request.Mp3 && last.Streams && !last.Streams->Audio)
            return Finish(JobOutcome::Failed, {QStringLiteral("The source has no audio."), CantCreateOutput});
        return Convert(request, results, last.Input, last.Streams);
    case StageKind::PspVideo:
    case StageKind::Mp3Audio:
        if (!last.Succeeded) {
            // An output that could not be read was reported; it is no result either.
            QStringList lines;
            if (last.DiskFull)
                lines << QStringLiteral("The output folder's disk is full.");
            lines << CantCreateOutput;
            return Finish(JobOutcome::Failed, lines);
        }
        if (!last.PictureFile.isEmpty()) {
            const StageResult* download = LastOf(results, StageKind::YtDlp);
            const double seconds = last.Streams ? last.Streams->Seconds.value_or(0) : 0;
            return Run(PictureOrder{last.File, last.PictureFile, download ? download->PagePicture : QString(), seconds});
        }
        return Converted(last);
    case StageKind::Picture:
        if (const StageResult* video = LastOf(results, StageKind::PspVideo))
            return Converted(*video);
        return Finish(JobOutcome::Failed);
    }
    return Finish(JobOutcome::Failed);
}

namespace {

QString Videos(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 video") : QStringLiteral("%1 videos").arg(count);
}

}  // namespace

PlaylistTold TellPlaylist(const PlaylistListing& listing, int limit, const QString& address)
{
    PlaylistTold told{{}, listing};
    const qsizetype listed = static_cast<qsizetype>(listing.Entries.size());
    // yt-dlp was asked for one entry beyond the limit: with it, there are more than the limit.
    const bool cut = limit > 0 && (listed > limit || listing.Count.value_or(0) > limit);
    // The title is the site's: it reaches the log as yt-dlp's own lines do, one line of bounded length.
    const QString title = LogLineOf(listing.Title.isEmpty() ? address : listing.Title);
    if (listing.Count)
        told.Lines << QStringLiteral("Playlist: %1, %2.").arg(title, Videos(std::max<qint64>(*listing.Count, listed)));
    else if (listed > limit && limit > 0)
        told.Lines << QStringLiteral("Playlist: %1, more than %2.").arg(title, Videos(limit));
    else
        told.Lines << QStringLiteral("Playlist: %1, %2.").arg(title, Videos(listed));
    if (cut) {
        told.Kept.Entries.resize(std::min<qsizetype>(listed, limit));
        if (listing.Count)
            told.Lines << QStringLiteral("The playlist holds %1; the first %2 are converted.")
                              .arg(Videos(*listing.Count))
                              .arg(told.Kept.Entries.size());
        else
            told.Lines << QStringLiteral("The playlist holds more than %1; the first %2 are converted.")
                              .arg(Videos(limit))
                              .arg(limit);
    }
    return told;
}

}  // namespace clipora
