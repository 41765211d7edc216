// What is left of the processes a test started: its own children, and whether a process or a
// process group still exists. A zombie child still counts: a child that was never reaped is left too.
#pragma once

#include <QList>
#include <QString>
#include <sys/types.h>

namespace clipora::test {

// Every process whose parent is this process, zombies included.
QList<pid_t> ChildrenOfThisProcess();
// The same but `kept` (a process the program keeps running for its life, 0 for none).
QList<pid_t> ChildrenOfThisProcessBut(pid_t kept);

// Nothing of that id runs: kill(pid, 0) or kill(-pgid, 0) fails with ESRCH, or what is left is an
// ended process that is not this process's child (an orphan the system has yet to reap).
bool ProcessGone(pid_t pid);
bool GroupGone(pid_t pgid);

// The process id a fake tool's "pid" report holds; 0 when there is none (yet).
pid_t PidFromFile(const QString& path);

}  // namespace clipora::test
