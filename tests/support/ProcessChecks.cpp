#include "support/ProcessChecks.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace clipora::test {

namespace {

// The parent's id in /proc/<pid>/stat: the fourth field, counted after the command name, which
// is in parentheses and may itself hold blanks and parentheses.
pid_t ParentOf(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const qsizetype nameEnd = text.lastIndexOf(')');
    if (nameEnd < 0)
        return 0;
    const QList<QByteArray> fields = text.mid(nameEnd + 2).split(' ');
    return fields.size() > 1 ? static_cast<pid_t>(fields.at(1).toLong()) : 0;
}

}  // namespace

QList<pid_t> ChildrenOfThisProcess()
{
    QList<pid_t> children;
    const pid_t self = ::getpid();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const long pid = entry.toLong(&number);
        if (number && ParentOf(entry) == self)
            children.append(static_cast<pid_t>(pid));
    }
    return children;
}

bool ProcessGone(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool GroupGone(pid_t pgid)
{
    return pgid > 0 && ::kill(-pgid, 0) != 0 && errno == ESRCH;
}

pid_t PidFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<pid_t>(file.readAll().trimmed().toLong());
}

}  // namespace clipora::test
