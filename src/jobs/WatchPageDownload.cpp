// A watch-page job inside the Convert click: the page fetch, its analysis, the stream download
// into a temporary FLV and the hand-over to MEncoder; and the HTTP client's events.
#include "app/CliporaForm.h"

#include "base/Text.h"
#include "media/FileNames.h"
#include "youtube/PageAnalysis.h"
#include "youtube/TransferLine.h"
#include "youtube/YtDlp.h"

#include <QCoreApplication>
#include <QFile>

namespace clipora {

void TCliporaForm::ApplyHttpSettings()
{
    IdHTTP.SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    IdHTTP.SetRequestHeader("Accept", "*/*");
    IdHTTP.SetRequestHeader("User-Agent", "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)");
    IdHTTP.SetRequestHeader("Pragma", "no-cache");
    IdHTTP.SetRequestHeader("Cache-Control", "no-cache");
    IdHTTP.SetFollowRedirects(true);
    IdHTTP.SetStallTimeout(Environment.HttpStallTimeout);
    HttpEvents events;
    events.Status = [this](const QString& text) { IdHTTPStatus(text); };
    events.WorkBegin = [this](std::int64_t max) { IdHTTPWorkBegin(max); };
    events.Work = [this](std::int64_t count) { IdHTTPWork(count); };
    // The window keeps painting while a request waits for the network.
    events.Idle = [] { QCoreApplication::processEvents(); };
    IdHTTP.SetEvents(std::move(events));
}

void TCliporaForm::DownloadYouTubeVideo(const QString& pageAddress)
{
    bool handedOver = false;
    VideoId.clear();
    VideoToken.clear();
    SourceFile.clear();
    VideoTitle.clear();

    QStringList pageLines;
    bool fetched = false;
    try {
        pageLines = SplitPageLines(IdHTTP.GetText(pageAddress));
        fetched = true;
    } catch (const std::exception&) {
        Log.Append(QStringLiteral("Can't read Youtube web page."));
        QCoreApplication::processEvents();
    }
    if (fetched) {
        try {
            WatchPageInfo info;
            AnalyseWatchPage(pageLines, Site, info);
            VideoId = info.VideoId;
            VideoToken = info.VideoToken;
            VideoTitle = info.VideoTitle;
            if (!VideoId.isEmpty() && !VideoToken.isEmpty())
                DownloadVideoStream(handedOver);
            // A page of today holds none of the old markers: the downloader that follows the
            // sites' changes gets it, where there is one.
            else if (const QString ytDlp = FindYtDlp(AppFolder, Environment.YtDlpSearchPath); !ytDlp.isEmpty())
                DownloadWithYtDlp(ytDlp, pageAddress, handedOver);
            else
                Log.Append(QStringLiteral("Can't read Youtube video information."));
        } catch (const std::exception&) {
            Log.Append(QStringLiteral("Can't analysis Youtube web page."));
            QCoreApplication::processEvents();
        }
    }
    if (!handedOver) {
        // A download that failed leaves nothing behind: a partial file would only fill the
        // temporary folder one failure at a time.
        DeleteIntermediateFiles();
        SetControlsEnabled(true);
    }
    Log.Append(QString());
}

void TCliporaForm::DownloadVideoStream(bool& handedOver)
{
    // The id comes from a web page: the names made from it must stay inside the temporary folder.
    const QString fileStem = SafeTempNamePart(VideoId);
    SourceFile = MakeTempFileName(fileStem + ".flv", Environment.TempNameCounterStart());
    if (PathTaken(SourceFile))
        QFile::remove(SourceFile);
    VideoUrl = Site + "/get_video?video_id=" + VideoId + "&t=" + VideoToken;
    {
        QFile stream(SourceFile);
        // A new file only, readable by this user alone: a link planted under this name in a
        // shared folder is not followed, and nobody else reads the download.
        if (!stream.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw std::runtime_error("the temporary file cannot be created");
        IdHTTP.GetToDevice(VideoUrl, stream);
        // The last bytes are still in the file's buffer: a disk that fills up with them fails the
        // download here, or a cut file would go to MEncoder as a whole one.
        stream.close();
        if (stream.error() != QFileDevice::NoError)
            throw std::runtime_error("the temporary file cannot be written");
    }
    if (!FileExists(SourceFile)) {
        Log.Append(QStringLiteral("Can't read the temp file."));
        return;
    }
    OutputFile = MakeTempFileName(fileStem + ".avi", Environment.TempNameCounterStart());
    handedOver = true;
    ConverterStarted = true;
    StartConverter(MencoderAviForm(AppFolder, SourceFile, OutputFile));
}

void TCliporaForm::IdHTTPWorkBegin(std::int64_t AWorkCountMax)
{
    ContentLength = AWorkCountMax > 0 ? static_cast<std::uint64_t>(AWorkCountMax) : 0;
}

void TCliporaForm::IdHTTPWork(std::int64_t AWorkCount)
{
    Log.EnsureLastLine();
    Log.ReplaceLast(TransferLine(AWorkCount, ContentLength));
    QCoreApplication::processEvents();
}

void TCliporaForm::IdHTTPStatus(const QString& AStatusText)
{
    if (AStatusText != QStringLiteral("Disconnecting.") && AStatusText != QStringLiteral("Disconnected.") &&
        AStatusText != QStringLiteral("Chunk Started"))
        Log.Append(AStatusText);
    QCoreApplication::processEvents();
}

}  // namespace clipora
