#include "support/ProcessChecks.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clipora::test {

namespace {

// A process as /proc/<pid>/stat shows it: its state, parent and group, read after the command
// name, which is in parentheses and may itself hold blanks and parentheses.
struct ProcessStat {
    char State = '?';
    pid_t Parent = 0;
    pid_t Group = 0;
};

std::optional<ProcessStat> StatOf(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    const qsizetype nameEnd = text.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(nameEnd + 2).split(' ');
    if (fields.size() < 3 || fields.at(0).isEmpty())
        return std::nullopt;
    return ProcessStat{fields.at(0).at(0), static_cast<pid_t>(fields.at(1).toLong()),
                       static_cast<pid_t>(fields.at(2).toLong())};
}

QStringList ProcessIds()
{
    QStringList ids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toLong(&number);
        if (number)
            ids << entry;
    }
    return ids;
}

// A process that has ended and is no one's but the system's to reap: a child of ours would be
// ours, so it counts as left.
bool EndedOrphan(const ProcessStat& stat)
{
    return stat.State == 'Z' && stat.Parent != ::getpid();
}

}  // namespace

QList<pid_t> ChildrenOfThisProcess()
{
    QList<pid_t> children;
    const pid_t self = ::getpid();
    for (const QString& id : ProcessIds()) {
        const std::optional<ProcessStat> stat = StatOf(id);
        if (stat && stat->Parent == self)
            children.append(static_cast<pid_t>(id.toLong()));
    }
    return children;
}

// A process killed with its parent is handed to the system's init, which may take its time to reap
// it (some containers' first process reaps late or never): such a zombie runs no more and is gone.
bool ProcessGone(pid_t pid)
{
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const std::optional<ProcessStat> stat = StatOf(QString::number(pid));
    return !stat || EndedOrphan(*stat);
}

bool GroupGone(pid_t pgid)
{
    if (pgid <= 0)
        return false;
    if (::kill(-pgid, 0) != 0 && errno == ESRCH)
        return true;
    for (const QString& id : ProcessIds()) {
        const std::optional<ProcessStat> stat = StatOf(id);
        if (stat && stat->Group == pgid && !EndedOrphan(*stat))
            return false;
    }
    return true;
}

bool NoChildLeft()
{
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

int OpenPidFd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool Collected(int pidfd)
{
    siginfo_t info{};
    return ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

int WaitForEnd(pid_t pid)
{
    int status = -1;
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return status;
}

pid_t PidFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    if (!text.endsWith('\n'))
        return 0;
    bool number = false;
    const long pid = text.trimmed().toLong(&number);
    return number && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

pid_t PidFromFile(const std::string& path)
{
    return PidFromFile(QString::fromStdString(path));
}

QList<pid_t> ChildrenOfThisProcessBut(pid_t kept)
{
    // A list made anew: one emptied in place compares to an empty one through memcmp of a null
    // pointer, which the sanitizer build stops at.
    QList<pid_t> children;
    for (const pid_t child : ChildrenOfThisProcess()) {
        if (child != kept)
            children.append(child);
    }
    return children;
}

}  // namespace clipora::test
