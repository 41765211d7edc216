// The one way this program runs a child (a converter, the prober, yt-dlp, gpgv, a fetched tool asked
// for its version): started in a process group of its own with pipes for its output, its exit seen
// without ever waiting for it, and one rule for its number: it is signalled only while the child is
// not yet reaped, so a number the system has handed to another program is never touched.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace clipora {

// The exit code reported for a child that is still running.
inline constexpr int StillActive = 259;

struct ChildOptions {
    // Both output streams in one pipe: a converter's progress comes on either.
    bool MergedOutput = false;
    // Standard input is a pipe that stays open and never delivers (a converter waits on it for
    // keys); otherwise it reads nothing from /dev/null.
    bool InputNeverEnds = false;
    // Standard input is a pipe this program writes to (WriteInput): a tool that serves request
    // after request. Takes the place of InputNeverEnds.
    bool InputWritten = false;
    // A pipe of its own as the child's descriptor 3, read as stream 2: a tool that answers there
    // (the prober) is heard apart from whatever its libraries print on the standard streams.
    bool AnswerPipe = false;
    // The child's working folder: a job's own folder, so no tool finds anything of anyone else's in
    // its current folder.
    QString WorkingFolder = QStringLiteral("/");
};

class ChildProcess {
public:
    ChildProcess() = default;
    // A child still unreaped is killed with its group; the pipes are closed.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (a path) with the rest as its arguments (SpawnChild). False when it could not
    // be started; nothing of the attempt is left then. A record starts one child only.
    bool Start(const QStringList& argv, const ChildOptions& options = {});
    bool Started() const { return Pid > 0; }
    // For reports and tests; nothing but this record may signal it.
    pid_t ProcessId() const { return Pid; }

    // Read ends of the output (stream 0; both streams when merged), of standard error (stream 1,
    // -1 when merged) and of descriptor 3 (stream 2, with AnswerPipe), non-blocking; -1 once the
    // stream has ended or was closed, or where there is none.
    int StreamFd(int stream) const { return stream == 0 ? OutRead : stream == 1 ? ErrRead : AnswerRead; }
    // Readable once the child has exited (a pidfd); -1 where the kernel has none, or once reaped.
    int ExitFd() const { return Reap ? -1 : ExitWatch; }

    // Never waits. True once the child has exited. The first time the exit is seen, whatever the child
    // left running in its group is killed while the unreaped child still holds the group's number,
    // and only then is the child reaped. A child the system says was collected elsewhere counts as
    // ended (code 1); one whose state it will not tell at all counts as running.
    bool Exited();
    // The exit status (128 + signal for a child ended by a signal, or the code Kill was given for a
    // child it ended); StillActive until Exited.
    int ExitCode() const { return Code; }

    // Ends the child and its group at once (SIGKILL), if it has not been reaped yet (nor collected
    // elsewhere), and reports `code` as its exit code. Never waits: a child that has not died yet
    // when it is killed is handed to the program's reaper (ReapInBackground).
    void Kill(int code);

    // What is waiting on `stream`, at most `limit` bytes, never waiting for more. At the end of the
    // stream (or on an error, which ends it too) its descriptor is closed; AtEnd then says so.
    QByteArray Read(int stream, qsizetype limit = 16384);
    bool AtEnd(int stream) const { return StreamFd(stream) < 0; }
    // Whether every writer of `stream` has closed it and nothing is left to read.
    bool Drained(int stream);
    // All of `bytes` into the child's standard input (InputWritten), never waiting: false when
    // the pipe would not take them whole at once (the child is gone, or does not read), which
    // leaves the input out of step. A child that closed its input costs no SIGPIPE here.
    bool WriteInput(const QByteArray& bytes);
    void CloseStreams();

private:
    void Reaped(int code);

    pid_t Pid = 0;
    bool Reap = false;   // the child was reaped or handed to the reaper: its number is not ours
    int Code = StillActive;
    int OutRead = -1;
    int ErrRead = -1;
    int AnswerRead = -1;
    int InWrite = -1;    // held so the child's standard input never ends, or written to
    int ExitWatch = -1;
};

}  // namespace clipora
