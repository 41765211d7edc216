#include "stages/YtDlpStage.h"

#include "media/FileNames.h"
#include "media/InputFormats.h"

#include <QFile>
#include "ytdlp/YtDlp.h"
#include "ytdlp/YtDlpAdvice.h"

namespace clipora {

YtDlpStage::YtDlpStage(const StageContext& context, const YtDlpOrder& order)
    : Stage(StageKind::YtDlp, context), Tools(order.Tools), Transfers(context.Log, context.Environment.Clock)
{
    Input = order.Address;
}

YtDlpStage::~YtDlpStage()
{
    Release();
}

YtDlpExtras YtDlpStage::Extras() const
{
    const JobRequest& request = Context.Request;
    YtDlpExtras extras;
    extras.ListLimit = request.PlaylistLimit;
    extras.Sound = LanguageCode(request.Media.Sound);
    // Subtitles are for the picture; whether they are drawn is decided once the sound is known.
    if (!request.Mp3 && request.Media.Subtitles != SubtitleMode::Never) {
        extras.Subtitles = LanguageCode(request.Media.SubtitleLanguage.isEmpty() ? Context.Environment.DesktopLanguage
                                                                                  : request.Media.SubtitleLanguage);
    }
    // The page's own picture stands beside its video on a PSP's stick, and is an MP3's cover.
    extras.Thumbnail = request.Mp3 || request.PictureBeside;
    extras.Cookies = Cookies;
    extras.DownloadFormats = InputFormats(InputOrigin::Download, QString());
    return extras;
}

// yt-dlp writes its cookie jar back into a cookies file when it ends: it gets a copy in the job's own
// folder, which goes with the job, and the user's file never changes. The file is read on its own
// place's worker, as it may lie on a stick or a share; one that cannot be read, or whose place does
// not answer within the volume's time limit, costs the cookies this time, with the advice that says
// so, and the download goes on without them: most pages need none.
void YtDlpStage::CookiesForYtDlp(std::function<void(const CookieSource&)> then)
{
    const CookieSource chosen = Context.Request.Cookies;
    if (chosen.From != CookieSource::Kind::File) {
        then(chosen);
        return;
    }
    QString copy;
    try {
        copy = Context.Folder.TempPath(QStringLiteral("cookies.txt"));
    } catch (const TempFileError&) {
        Context.Log.Append(UnreadableCookiesAdvice(chosen));
        then({});
        return;
    }
    const auto unread = [this, chosen, then] {
        Context.Log.Append(UnreadableCookiesAdvice(chosen));
        then({});
    };
    AskVolume<bool>(
        VolumeDoor::PlaceOf(chosen.File),
        [source = chosen.File, copy] {
            if (QFile::copy(source, copy) &&
                QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                return true;
            QFile::remove(copy);
            return false;
        },
        [copy, then, unread](const VolumeAnswer<bool>& answer) {
            if (answer.Value.value_or(false))
                then(FileCookies(copy));
            else
                unread();
        },
        // Copied once the stage had gone on without it.
        [copy](bool copied) {
            if (copied)
                QFile::remove(copy);
        },
        unread);
}

void YtDlpStage::Start()
{
    Context.Log.Append(QStringLiteral("Downloading with yt-dlp ..."));
    CookiesForYtDlp([this](const CookieSource& cookies) {
        Cookies = cookies;
        RunYtDlp();
    });
}

void YtDlpStage::RunYtDlp()
{
    const QString folder = Context.Folder.WorkingFolder();
    Transfers.Restart();
    Output = std::make_unique<YtDlpOutput>();
    Output->Progress = [this](std::int64_t received, std::optional<std::int64_t> total) {
        Transfers.ShowToolTransfer(received, total ? static_cast<std::uint64_t>(*total) : 0);
    };
    Tool = std::make_unique<ToolRun>();
    Tool->Stdout = [this](const QByteArray& bytes) { Output->FeedStdout(bytes); };
    Tool->Stderr = [this](const QByteArray& bytes) { Output->FeedStderr(bytes); };
    // Taken once the tool's own handler is over: the stage's end ends the tool.
    connect(Tool.get(), &ToolRun::Finished, this, &YtDlpStage::YtDlpEnded, Qt::QueuedConnection);
    ChildOptions options;
    options.WorkingFolder = folder;
    const QStringList command = YtDlpCommand(Tools.YtDlp.Path, Context.Environment.AppFolder, folder, Input,
                                             Tools.Deno.Path, Tools.Facts.KnowsJsRuntimes, Extras());
    if (!Tool->Start(command, {{}, Context.Environment.YtDlpStallLimit}, options))
        QMetaObject::invokeMethod(this, [this] { YtDlpEnded({}); }, Qt::QueuedConnection);
}

void YtDlpStage::Release()
{
    Tool.reset();
}

void YtDlpStage::YtDlpEnded(const HelperToolResult& run)
{
    if (IsOver())
        return;
    Release();
    Output->Finish();
    StageResult result = NewResult();
    const QString file = Output->FilePath();
    const bool downloaded = run.End == HelperToolEnd::Exited && run.ExitCode == 0 && Context.Folder.Holds(file) &&
                            FileExists(file);
    // A playlist is listed, and only listed; a list cut short by an error still gives what it listed.
    const std::optional<PlaylistListing>& listing = Output->Listing();
    if (!downloaded && run.End == HelperToolEnd::Exited && listing && (run.ExitCode == 0 || !listing->Entries.empty())) {
        result.Succeeded = true;
        result.Listing = *listing;
        Finish(result);
        return;
    }
    if (!downloaded) {
        const QString error = LogLineOf(Output->LastError());
        if (!error.isEmpty())
            Context.Log.Append(error);
        // What a person can do about it, where the error says.
        if (const QString advice = YtDlpAdvice(Output->LastError(), Context.Request.Cookies); !advice.isEmpty())
            Context.Log.Append(advice);
        Finish(result);
        return;
    }
    result.Succeeded = true;
    result.File = file;
    result.Title = Context.Request.Entry ? EntryTitle(Output->Title(), *Context.Request.Entry) : Output->Title();
    result.SoundLanguage = Output->Language();
    result.Artist = Output->Artist();
    // The picture yt-dlp fetched lies beside its download, named after it.
    for (const char* ext : {".jpg", ".jpeg", ".png", ".webp"}) {
        if (FileExists(CompanionPath(file, ext))) {
            result.PagePicture = CompanionPath(file, ext);
            break;
        }
    }
    Finish(result);
}

}  // namespace clipora
