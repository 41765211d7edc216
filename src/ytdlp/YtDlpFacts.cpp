#include "ytdlp/YtDlpFacts.h"

#include "process/CapturedRun.h"
#include "ytdlp/ToolVersions.h"

#include <QFile>
#include <sys/stat.h>

namespace clipora {

namespace {

// Which file is at `path` now: a copy put in its place (renamed over it) is another inode, one
// rewritten in place has another time or size.
QString FileIdentity(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(info.st_dev)
        .arg(info.st_ino)
        .arg(info.st_size)
        .arg(info.st_mtim.tv_sec)
        .arg(info.st_mtim.tv_nsec);
}

}  // namespace

YtDlpFacts YtDlpFactsCache::Facts(const QString& path, const std::function<void()>& idle)
{
    const QString identity = FileIdentity(path);
    {
        std::lock_guard<std::mutex> lock(Lock);
        const auto known = Entries.find(path);
        if (known != Entries.end() && known->second.Identity == identity)
            return known->second.Facts;
    }
    // Asked without the lock: another thread may ask about another yt-dlp meanwhile.
    YtDlpFacts facts;
    const CapturedRun version = RunCaptured({path, QStringLiteral("--version")}, TimeLimit, idle);
    if (version.Succeeded()) {
        facts.VersionLine = FirstLineOf(QString::fromLocal8Bit(version.Stdout));
        facts.Release = YtDlpReleaseDate(facts.VersionLine);
        const CapturedRun help = RunCaptured({path, QStringLiteral("--help")}, TimeLimit, idle);
        facts.KnowsJsRuntimes = help.Succeeded() && KnowsJsRuntimes(QString::fromLocal8Bit(help.Stdout));
    }
    std::lock_guard<std::mutex> lock(Lock);
    Entries[path] = Entry{identity, facts};
    return facts;
}

std::optional<YtDlpFacts> YtDlpFactsCache::Known(const QString& path) const
{
    const QString identity = FileIdentity(path);
    std::lock_guard<std::mutex> lock(Lock);
    const auto known = Entries.find(path);
    if (known == Entries.end() || known->second.Identity != identity)
        return std::nullopt;
    return known->second.Facts;
}

}  // namespace clipora
