#include "stages/StreamDownloadStage.h"

#include "media/FileNames.h"
#include "net/HttpTransfer.h"

namespace clipora {

StreamDownloadStage::StreamDownloadStage(const StageContext& context, const StreamDownloadOrder& order)
    : Stage(StageKind::StreamDownload, context), Page(order.Page), Transfers(context.Log, context.Environment.Clock)
{
}

StreamDownloadStage::~StreamDownloadStage()
{
    Release();
}

QString StreamDownloadStage::VideoUrl(const QString& site, const WatchPageInfo& page)
{
    return site + "/get_video?video_id=" + page.VideoId + "&t=" + page.VideoToken;
}

void StreamDownloadStage::Start()
{
    try {
        // The id comes from a web page: the names made from it must stay inside the temporary folder.
        SourceFile = Context.Folder.TempPath(SafeTempNamePart(Page.VideoId) + ".flv");
    } catch (const TempFileError&) {
        Fail(QStringLiteral("Can't analysis Youtube web page."));
        return;
    }
    Stream = std::make_unique<QFile>(SourceFile);
    // A new file only, readable by this user alone: a link planted under this name is not
    // followed, and nobody else reads the download.
    if (!Stream->open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        Fail(QStringLiteral("Can't analysis Youtube web page."));
        return;
    }
    Transfer = std::make_unique<HttpTransfer>(Context.Http);
    Transfers.Follow(*Transfer);
    connect(Transfer.get(), &HttpTransfer::Finished, this,
            [this](const QString&, const QString& error, int) { StreamDownloaded(error); }, Qt::QueuedConnection);
    Transfer->GetToDevice(VideoUrl(Context.Request.Site, Page), *Stream);
}

void StreamDownloadStage::Release()
{
    Transfer.reset();
    Stream.reset();
}

void StreamDownloadStage::StreamDownloaded(const QString& error)
{
    if (IsOver())
        return;
    // The last bytes are still in the file's buffer: a disk that fills up with them fails the
    // download here, or a cut file would go to MEncoder as a whole one.
    Stream->close();
    const bool written = Stream->error() == QFileDevice::NoError;
    if (!error.isEmpty() || !written) {
        Fail(QStringLiteral("Can't analysis Youtube web page."));
        return;
    }
    if (!FileExists(SourceFile)) {
        Fail(QStringLiteral("Can't read the temp file."));
        return;
    }
    StageResult result = NewResult();
    result.Succeeded = true;
    result.File = SourceFile;
    Finish(result);
}

// A download that did not hand over leaves nothing behind: a partial file would only fill the
// temporary folder one failure at a time.
void StreamDownloadStage::Fail(const QString& line)
{
    Release();
    DeleteFileIfExists(SourceFile);
    Context.Log.Append(line);
    Finish(NewResult());
}

}  // namespace clipora
