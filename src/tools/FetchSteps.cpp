#include "tools/FetchSteps.h"

#include "process/CapturedRun.h"
#include "net/DownloadSink.h"
#include "net/HttpClient.h"
#include "net/TransferLine.h"
#include "ytdlp/ToolFolderTrust.h"
#include "ytdlp/YtDlp.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace clipora {

namespace {

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString UntrustedReason(const QString& folder)
{
    return QStringLiteral("%1 can be changed by other users").arg(folder);
}

}  // namespace

HttpPolicy ToolDownloadPolicy()
{
    HttpPolicy policy;
    policy.Request = AddressRule::HttpsOrLoopbackHttp;
    policy.Redirects = AddressRule::HttpsOrLoopbackHttp;
    policy.FollowRedirects = true;
    return policy;
}

QString SizeText(qint64 bytes)
{
    constexpr qint64 Mega = 1024 * 1024;
    return bytes >= Mega && bytes % Mega == 0 ? QStringLiteral("%1 MB").arg(bytes / Mega)
                                               : QStringLiteral("%1 bytes").arg(bytes);
}

QString CantDownloadLine(const QString& tool, const QString& reason)
{
    QString text = LogLineOf(reason).trimmed();
    while (text.endsWith('.'))
        text.chop(1);
    return QStringLiteral("Can't download %1: %2.").arg(tool, text);
}

ToolFetchRun::ToolFetchRun(QString tool, const ToolFetchRequest& request, const ToolFetchEvents& events,
                           const std::atomic<bool>& cancelled)
    : Tool(std::move(tool)), Req(request), Events(events), Cancelled(cancelled)
{
}

ToolFetchRun::~ToolFetchRun() = default;

void ToolFetchRun::Log(const QString& line) const
{
    if (Events.Append)
        Events.Append(line);
}

void ToolFetchRun::CheckCancelled() const
{
    if (Cancelled.load())
        throw ToolFetchCancel{};
}

std::function<void()> ToolFetchRun::Idle() const
{
    return [this] { CheckCancelled(); };
}

void ToolFetchRun::Fail(const QString& reason) const
{
    throw ToolFetchFailure{CantDownloadLine(Tool, reason)};
}

void ToolFetchRun::MakeTargetFolder() const
{
    const QString& folder = Req.TargetFolder;
    if (!folder.startsWith('/'))
        Fail(QStringLiteral("there is no folder for it (neither XDG_DATA_HOME nor HOME is set)"));
    const QByteArray path = QFile::encodeName(folder);
    // Each missing level from the top down, so that every folder made here is the user's alone.
    for (qsizetype slash = path.indexOf('/', 1); slash >= 0; slash = path.indexOf('/', slash + 1)) {
        const QByteArray level = path.left(slash);
        struct stat existing {};
        if (::stat(level.constData(), &existing) != 0 && ::mkdir(level.constData(), 0700) != 0 && errno != EEXIST)
            Fail(QStringLiteral("%1 cannot be made: %2").arg(QFile::decodeName(level), SystemError(errno)));
    }
    const FolderTrust trust = ToolFolderTrust(folder);
    if (trust == FolderTrust::Untrusted)
        Fail(UntrustedReason(folder));
    if (trust != FolderTrust::Trusted)
        Fail(QStringLiteral("%1 is no folder").arg(folder));
}

void ToolFetchRun::RefuseUntrustedTarget() const
{
    if (!Req.TargetFolder.isEmpty() && ToolFolderTrust(Req.TargetFolder) == FolderTrust::Untrusted)
        Fail(UntrustedReason(Req.TargetFolder));
}

QByteArray ToolFetchRun::GetSmall(const QString& fileName)
{
    DownloadSink sink(SmallFileLimit);
    Get(fileName, sink, false);
    return sink.Bytes();
}

QByteArray ToolFetchRun::GetToFile(const QString& fileName, int fd)
{
    DownloadSink sink(fd, Req.DownloadLimit);
    Get(fileName, sink, true);
    return sink.Sha256Hex();
}

void ToolFetchRun::Get(const QString& fileName, DownloadSink& sink, bool showTransfer)
{
    CheckCancelled();
    try {
        if (!Client) {
            Client = std::make_unique<HttpClient>();
            Client->SetPolicy(ToolDownloadPolicy());
            Client->SetRequestHeader("User-Agent", "Clipora");
            Client->SetConnectTimeout(Req.ConnectTimeout);
            Client->SetStallTimeout(Req.StallTimeout);
        }
        std::int64_t announced = 0;
        bool transferShown = false;
        HttpEvents events;
        events.WorkBegin = [&](std::int64_t length) {
            // An announced length over the limit ends the download before the body is read.
            if (length > sink.Limit())
                Fail(QStringLiteral("%1 is larger than %2").arg(fileName, SizeText(sink.Limit())));
            announced = length > 0 ? length : 0;
        };
        events.Work = [&](std::int64_t count) {
            CheckCancelled();
            if (!showTransfer)
                return;
            const QString line = TransferLine(count, static_cast<std::uint64_t>(announced));
            if (transferShown && Events.ReplaceLast)
                Events.ReplaceLast(line);
            else
                Log(line);
            transferShown = true;
        };
        events.Idle = [this] { CheckCancelled(); };
        Client->SetEvents(events);
        QString address = Req.Releases;
        if (!address.endsWith('/'))
            address += '/';
        Client->GetToDevice(address + fileName, sink);
    } catch (const HttpError& error) {
        // The sink knows better than the client why it took no more.
        if (sink.Failure() == DownloadSink::Fault::TooLarge)
            Fail(QStringLiteral("%1 is larger than %2").arg(fileName, SizeText(sink.Limit())));
        if (sink.Failure() == DownloadSink::Fault::WriteFailed)
            Fail(QStringLiteral("%1 cannot be written into %2: %3")
                     .arg(fileName, Req.TargetFolder, SystemError(sink.WriteError())));
        Fail(fileName + ": " + QString::fromLocal8Bit(error.what()));
    }
}

QString ToolFetchRun::VersionOutput(const QString& program) const
{
    const CapturedRun run = RunCaptured({program, QStringLiteral("--version")}, Req.ToolTimeLimit, Idle());
    if (!run.Succeeded())
        Fail(QStringLiteral("the new %1 does not run on this computer").arg(Tool));
    return QString::fromLocal8Bit(run.Stdout);
}

QString ToolFetchRun::ReplacedVersionOutput(const QString& program) const
{
    if (!QFile::exists(program))
        return QString();
    const CapturedRun run = RunCaptured({program, QStringLiteral("--version")}, Req.ToolTimeLimit, Idle());
    return run.Succeeded() ? QString::fromLocal8Bit(run.Stdout) : QString();
}

ToolFetchResult RunToolFetch(const QString& tool, const ToolFetchRequest& request, const ToolFetchEvents& events,
                             const std::atomic<bool>& cancelled,
                             const std::function<ToolFetchResult(ToolFetchRun& run)>& steps)
{
    ToolFetchRun run(tool, request, events, cancelled);
    QString failure;
    try {
        run.RefuseUntrustedTarget();
        return steps(run);
    } catch (const ToolFetchCancel&) {
        return {ToolFetchOutcome::Cancelled, QString(), QString()};
    } catch (const ToolFetchFailure& failed) {
        failure = failed.Line;
    } catch (const std::exception& error) {
        failure = CantDownloadLine(tool, QString::fromLocal8Bit(error.what()));
    }
    run.Log(failure);
    return {ToolFetchOutcome::Failed, QString(), QString()};
}

void MarkChecked(const QString& path)
{
    // A folder that cannot be written keeps the old time: the copy is then looked at again sooner.
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
}

}  // namespace clipora
