// What is left of the processes a test started: its own children, whether a process or a process
// group still exists, and how a child ended. A zombie child still counts: a child that was never
// reaped is left too.
#pragma once

#include <QList>
#include <QString>
#include <string>
#include <sys/types.h>

namespace clipora::test {

// Every process whose parent is this process, zombies included.
QList<pid_t> ChildrenOfThisProcess();
// The same but `kept` (a process the program keeps running for its life, 0 for none).
QList<pid_t> ChildrenOfThisProcessBut(pid_t kept);

// Whether this process has no child at all, running or waiting to be reaped. A child of one test
// still there in the next would be taken for that test's own.
bool NoChildLeft();

// Nothing of that id runs: kill(pid, 0) or kill(-pgid, 0) fails with ESRCH, or what is left is an
// ended process that is not this process's child (an orphan the system has yet to reap).
bool ProcessGone(pid_t pid);
bool GroupGone(pid_t pgid);

// A pidfd for `pid`, taken while the process is known to be the child in question: unlike the
// number, it can never come to mean another process, so "gone" is asked through it. -1 when there
// is none.
int OpenPidFd(pid_t pid);

// Whether the child behind `pidfd` has been reaped (by anyone): it is neither running nor a zombie.
bool Collected(int pidfd);

// Waits for `pid` to end (it must be this process's child) and reaps it; gives its wait status, or
// -1 when it did not end, in which case it is killed and reaped so that it does not outlive the
// test.
int WaitForEnd(pid_t pid);

// The process id written into the file at `path` (a fake tool's "pid" report, a shell's
// "echo $! > file"), or 0 while there is none yet. The id counts once its line has ended: a file
// being written may be read half-way.
pid_t PidFromFile(const QString& path);
pid_t PidFromFile(const std::string& path);

}  // namespace clipora::test
