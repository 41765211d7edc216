// A watch-page job: the page fetch, its analysis, the stream download into a temporary FLV and the
// hand-over to MEncoder, or to yt-dlp for a page of today; and the HTTP client's events. The
// requests run beside the event loop and end with the job.
#include "jobs/ConversionJob.h"

#include "base/Text.h"
#include "pages/PageAnalysis.h"
#include "net/TransferLine.h"
#include "ytdlp/YtDlp.h"

namespace clipora {

void ConversionJob::ApplyHttpSettings()
{
    IdHTTP.SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    IdHTTP.SetRequestHeader("Accept", "*/*");
    IdHTTP.SetRequestHeader("User-Agent", "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)");
    IdHTTP.SetRequestHeader("Pragma", "no-cache");
    IdHTTP.SetRequestHeader("Cache-Control", "no-cache");
    IdHTTP.SetFollowRedirects(true);
    IdHTTP.SetStallTimeout(Environment.HttpStallTimeout);
}

// A request of `stage`, its events shown as the client's, its end taken once the request's own
// handler is over and only while that stage is still the one under way.
HttpTransfer& ConversionJob::NewTransfer(JobStage& stage)
{
    stage.Transfer = std::make_unique<HttpTransfer>(IdHTTP);
    HttpTransfer& transfer = *stage.Transfer;
    connect(&transfer, &HttpTransfer::Status, this, &ConversionJob::IdHTTPStatus);
    connect(&transfer, &HttpTransfer::WorkBegin, this, &ConversionJob::IdHTTPWorkBegin);
    connect(&transfer, &HttpTransfer::Work, this, &ConversionJob::IdHTTPWork);
    return transfer;
}

void ConversionJob::StartPageJob()
{
    if (!Choice.Entry) {
        DownloadYouTubeVideo(Choice.Input);
        return;
    }
    // An entry's address is one yt-dlp listed: no page of the old form, so it goes to yt-dlp at
    // once, without the page fetch.
    PageLinePending = true;
    PrepareYtDlp(Choice.Input);
}

void ConversionJob::DownloadYouTubeVideo(const QString& pageAddress)
{
    VideoId.clear();
    VideoToken.clear();
    SourceFile.clear();
    VideoTitle.clear();
    // Every page step ends with an empty line, below the converter's start line when it hands over.
    PageLinePending = true;
    JobStage& stage = BeginStage(StageKind::PageFetch);
    HttpTransfer& transfer = NewTransfer(stage);
    connect(&transfer, &HttpTransfer::Finished, this,
            [this, serial = stage.Serial, pageAddress](const QString& text, const QString& error) {
                if (IsCurrent(serial))
                    PageFetched(pageAddress, text, error);
            },
            Qt::QueuedConnection);
    transfer.GetText(pageAddress);
}

void ConversionJob::PageFetched(const QString& pageAddress, const QString& text, const QString& error)
{
    if (!error.isEmpty()) {
        Append(QStringLiteral("Can't read Youtube web page."));
        EndPageStep();
        return;
    }
    try {
        WatchPageInfo info;
        AnalyseWatchPage(SplitPageLines(text), Choice.Site, info);
        VideoId = info.VideoId;
        VideoToken = info.VideoToken;
        VideoTitle = info.VideoTitle;
        if (!VideoId.isEmpty() && !VideoToken.isEmpty()) {
            DownloadVideoStream();
            return;
        }
        // A page of today holds none of the old markers: the downloader that follows the sites'
        // changes gets it, where there is one or the user lets Clipora fetch one.
        PrepareYtDlp(pageAddress);
        return;
    } catch (const std::exception&) {
        Append(QStringLiteral("Can't analysis Youtube web page."));
    }
    EndPageStep();
}

void ConversionJob::DownloadVideoStream()
{
    // The id comes from a web page: the names made from it must stay inside the temporary folder.
    const QString fileStem = SafeTempNamePart(VideoId);
    SourceFile = JobTempPath(fileStem + ".flv");
    if (PathTaken(SourceFile))
        QFile::remove(SourceFile);
    VideoUrl = Choice.Site + "/get_video?video_id=" + VideoId + "&t=" + VideoToken;
    JobStage& stage = BeginStage(StageKind::StreamDownload);
    stage.Stream = std::make_unique<QFile>(SourceFile);
    // A new file only, readable by this user alone: a link planted under this name in a shared
    // folder is not followed, and nobody else reads the download.
    if (!stage.Stream->open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("the temporary file cannot be created");
    HttpTransfer& transfer = NewTransfer(stage);
    connect(&transfer, &HttpTransfer::Finished, this,
            [this, serial = stage.Serial](const QString&, const QString& error) {
                if (IsCurrent(serial))
                    StreamDownloaded(error);
            },
            Qt::QueuedConnection);
    transfer.GetToDevice(VideoUrl, *stage.Stream);
}

void ConversionJob::StreamDownloaded(const QString& error)
{
    // The last bytes are still in the file's buffer: a disk that fills up with them fails the
    // download here, or a cut file would go to MEncoder as a whole one.
    QFile& stream = *Current->Stream;
    stream.close();
    const bool written = stream.error() == QFileDevice::NoError;
    EndStage();
    if (!error.isEmpty() || !written) {
        Append(QStringLiteral("Can't analysis Youtube web page."));
        EndPageStep();
        return;
    }
    if (!FileExists(SourceFile)) {
        Append(QStringLiteral("Can't read the temp file."));
        EndPageStep();
        return;
    }
    Plan = {StageKind::Mencoder};
    NextStage(SourceFile);
}

// A page step that did not hand over leaves nothing behind: a partial file would only fill the
// temporary folder one failure at a time.
void ConversionJob::EndPageStep()
{
    EndStage();
    DeleteIntermediateFiles();
    End(JobOutcome::Failed);
}

void ConversionJob::IdHTTPWorkBegin(std::int64_t AWorkCountMax)
{
    ContentLength = AWorkCountMax > 0 ? static_cast<std::uint64_t>(AWorkCountMax) : 0;
    Estimate.Restart();
}

void ConversionJob::IdHTTPWork(std::int64_t AWorkCount)
{
    const QString line = ShownTransferLine(AWorkCount, ContentLength);
    // A job's first request over a connection kept from the job before says no "Connecting to";
    // the last line is then not the job's own (a row's header), and stays.
    if (!LineWritten) {
        Append(line);
        return;
    }
    EnsureLastLine();
    ReplaceLast(line);
}

// The transfer line, with the share done and the time left while a known total is still coming.
QString ConversionJob::ShownTransferLine(std::int64_t received, std::uint64_t total)
{
    if (total == 0 || received < 0 || static_cast<std::uint64_t>(received) >= total)
        return TransferLine(received, total);
    Estimate.Update(static_cast<double>(received) / static_cast<double>(total));
    emit ProgressShown(Estimate.Percent().value_or(-1));
    return TransferLine(received, total, Estimate.Suffix());
}

void ConversionJob::IdHTTPStatus(const QString& AStatusText)
{
    if (AStatusText != QStringLiteral("Disconnecting.") && AStatusText != QStringLiteral("Disconnected.") &&
        AStatusText != QStringLiteral("Chunk Started"))
        Append(AStatusText);
}

}  // namespace clipora
