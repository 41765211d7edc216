// The watch-page job for a page without the old markers: yt-dlp downloads the video into a folder
// of the job's own, with the transfer line rewritten as it goes, and the job carries on as a local
// one on the downloaded file.
#include "jobs/ConversionJob.h"

#include "base/BoundedCall.h"
#include "media/PspVolume.h"

#include "net/TransferLine.h"
#include "ytdlp/YtDlp.h"
#include "ytdlp/YtDlpAdvice.h"

namespace clipora {

void ConversionJob::DownloadWithYtDlp(const QString& ytDlp, const QString& pageAddress, const QString& deno,
                                      bool knowsJsRuntimes)
{
    Append(QStringLiteral("Downloading with yt-dlp ..."));
    JobStage& stage = BeginStage(StageKind::YtDlp);
    const QString folder = WorkingFolder();
    Estimate.Restart();

    YtDlp = std::make_unique<YtDlpOutput>();
    auto transferShown = std::make_shared<bool>(false);
    YtDlp->Progress = [this, transferShown](std::int64_t received, std::optional<std::int64_t> total) {
        const QString line = ShownTransferLine(received, total ? static_cast<std::uint64_t>(*total) : 0);
        if (*transferShown)
            ReplaceLast(line);
        else
            Append(line);
        *transferShown = true;
    };
    stage.Tool = std::make_unique<ToolRun>();
    ToolRun& tool = *stage.Tool;
    tool.Stdout = [this](const QByteArray& bytes) { YtDlp->FeedStdout(bytes); };
    tool.Stderr = [this](const QByteArray& bytes) { YtDlp->FeedStderr(bytes); };
    // Taken once the tool's own handler is over, and only while this stage is the one under way.
    connect(&tool, &ToolRun::Finished, this,
            [this, serial = stage.Serial](const HelperToolResult& run) {
                if (IsCurrent(serial))
                    YtDlpEnded(run);
            },
            Qt::QueuedConnection);
    ChildOptions options;
    options.WorkingFolder = folder;
    YtDlpExtras extras;
    extras.ListLimit = Choice.PlaylistLimit;
    extras.Sound = LanguageCode(Choice.Media.Sound);
    // Subtitles are for the picture; whether they are drawn is decided once the sound is known.
    if (!Choice.Mp3 && Choice.Media.Subtitles != SubtitleMode::Never) {
        extras.Subtitles = LanguageCode(Choice.Media.SubtitleLanguage.isEmpty() ? Environment.DesktopLanguage
                                                                                 : Choice.Media.SubtitleLanguage);
    }
    // The page's own picture stands beside its video on a PSP's stick. Reading the volumes asks the
    // stick, so it is asked within the output folder's time limit; a stick that does not answer
    // now gets no picture, and the job finds out about it when it writes there.
    const QString output = Choice.Folder;
    extras.Thumbnail = !Choice.Mp3 && CallWithin<bool>(Environment.VolumeTimeLimit, [output] {
                                          return IsPspVideoFolder(output, ReadVolumes());
                                      }).value_or(false);
    if (!tool.Start(YtDlpCommand(ytDlp, AppFolder, folder, pageAddress, deno, knowsJsRuntimes, extras),
                    {{}, Environment.YtDlpStallLimit}, options))
        YtDlpEnded({});
}

void ConversionJob::YtDlpEnded(const HelperToolResult& run)
{
    EndStage();
    YtDlp->Finish();
    const QString file = YtDlp->FilePath();
    const bool downloaded = run.End == HelperToolEnd::Exited && run.ExitCode == 0 && LiesInside(file, JobFolder) &&
                            FileExists(file);
    // A playlist is listed, and only listed; a list cut short by an error still gives what it listed.
    const std::optional<PlaylistListing>& listing = YtDlp->Listing();
    if (!downloaded && run.End == HelperToolEnd::Exited && listing && (run.ExitCode == 0 || !listing->Entries.empty())) {
        PlaylistListed(*listing);
        return;
    }
    if (!downloaded) {
        const QString error = LogLineOf(YtDlp->LastError());
        if (!error.isEmpty())
            Append(error);
        // What a person can do about it, where the error says.
        if (const QString advice = YtDlpAdvice(YtDlp->LastError()); !advice.isEmpty())
            Append(advice);
        Append(QStringLiteral("Can't read Youtube video information."));
        EndPageStep();
        return;
    }
    // From here the job is a local one on the downloaded file, which goes when FFmpeg is done.
    VideoTitle = Choice.Entry ? EntryTitle(YtDlp->Title(), *Choice.Entry) : YtDlp->Title();
    SourceFile = file;
    // The subtitles and the picture yt-dlp fetched lie beside its download, named after it.
    SubtitlesBeside = file;
    for (const char* ext : {".jpg", ".jpeg", ".png", ".webp"}) {
        if (FileExists(CompanionPath(file, ext))) {
            PagePicture = CompanionPath(file, ext);
            break;
        }
    }
    PageSoundLanguage = YtDlp->Language();
    Plan = {Choice.Mp3 ? StageKind::Probe : StageKind::PspVideo};
    NextStage(SourceFile);
}

namespace {

QString Videos(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 video") : QStringLiteral("%1 videos").arg(count);
}

}  // namespace

void ConversionJob::PlaylistListed(PlaylistListing listing)
{
    const qsizetype listed = static_cast<qsizetype>(listing.Entries.size());
    const qsizetype limit = Choice.PlaylistLimit;
    // yt-dlp was asked for one entry beyond the limit: with it, there are more than the limit.
    const bool cut = limit > 0 && (listed > limit || listing.Count.value_or(0) > limit);
    const QString title = listing.Title.isEmpty() ? Choice.Input : listing.Title;
    if (listing.Count)
        Append(QStringLiteral("Playlist: %1, %2.").arg(title, Videos(std::max<qint64>(*listing.Count, listed))));
    else if (listed > limit && limit > 0)
        Append(QStringLiteral("Playlist: %1, more than %2.").arg(title, Videos(limit)));
    else
        Append(QStringLiteral("Playlist: %1, %2.").arg(title, Videos(listed)));
    if (cut) {
        listing.Entries.resize(std::min(listed, limit));
        if (listing.Count)
            Append(QStringLiteral("The playlist holds %1; the first %2 are converted.")
                       .arg(Videos(*listing.Count))
                       .arg(listing.Entries.size()));
        else
            Append(QStringLiteral("The playlist holds more than %1; the first %2 are converted.").arg(Videos(limit)).arg(limit));
    }
    if (listing.Entries.empty()) {
        EndPageStep();
        return;
    }
    EndStage();
    emit Listed(listing);
    End(JobOutcome::Listed);
}

}  // namespace clipora
