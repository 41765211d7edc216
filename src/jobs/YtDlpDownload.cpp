// The watch-page job for a page without the old markers: yt-dlp downloads the video into a folder
// of the job's own, with the transfer line rewritten as it goes, and the job carries on as a local
// one on the downloaded file.
#include "app/CliporaForm.h"

#include "media/FileNames.h"
#include "process/HelperTool.h"
#include "youtube/TransferLine.h"
#include "youtube/YtDlp.h"

#include <QCoreApplication>

namespace clipora {

void TCliporaForm::DownloadWithYtDlp(const QString& ytDlp, const QString& pageAddress, bool& handedOver)
{
    Log.Append(QStringLiteral("Downloading with yt-dlp ..."));
    JobFolder = MakeTempFolder();

    YtDlpOutput output;
    bool transferShown = false;
    output.Progress = [&](std::int64_t received, std::optional<std::int64_t> total) {
        const QString line = TransferLine(received, total ? static_cast<std::uint64_t>(*total) : 0);
        if (transferShown)
            Log.ReplaceLast(line);
        else
            Log.Append(line);
        transferShown = true;
    };
    HelperToolCallbacks callbacks;
    callbacks.Stdout = [&output](const QByteArray& bytes) { output.FeedStdout(bytes); };
    callbacks.Stderr = [&output](const QByteArray& bytes) { output.FeedStderr(bytes); };
    callbacks.Idle = [] { QCoreApplication::processEvents(); };
    const HelperToolResult run = RunHelperTool(YtDlpCommand(ytDlp, AppFolder, JobFolder, pageAddress),
                                               {{}, Environment.YtDlpStallLimit}, callbacks, ToolProcess);
    output.Finish();

    const QString file = output.FilePath();
    const bool downloaded = run.End == HelperToolEnd::Exited && run.ExitCode == 0 && LiesInside(file, JobFolder) &&
                            FileExists(file);
    if (!downloaded) {
        const QString error = LogLineOf(output.LastError());
        if (!error.isEmpty())
            Log.Append(error);
        Log.Append(QStringLiteral("Can't read Youtube video information."));
        return;
    }
    // From here the job is a local one on the downloaded file, which goes when FFmpeg is done.
    VideoTitle = output.Title();
    SourceFile = file;
    TwoStage = false;
    SecondStageDone = false;
    handedOver = true;
    StartDirectConversion(SourceFile);
}

}  // namespace clipora
