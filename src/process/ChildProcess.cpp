#include "process/ChildProcess.h"

#include "process/ChildSpawn.h"
#include "process/Reaper.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clipora {

namespace {

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int StatusToCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

// A pipe whose read end (ours) does not block; the write end is the child's and stays as pipes are.
bool MakePipe(int& read, int& write)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    read = ends[0];
    write = ends[1];
    return true;
}

int AskWithoutCollecting(idtype_t type, id_t id, siginfo_t& info)
{
    int asked;
    do {
        asked = ::waitid(type, id, &info, WEXITED | WNOHANG | WNOWAIT);
    } while (asked < 0 && errno == EINTR);
    return asked;
}

// Whether the child has exited, without collecting it: through its pidfd where there is one, which
// names this child and no later holder of its number, so a child collected elsewhere answers "not
// ours" (ECHILD) instead of another process answering for it. A pidfd that waitid does not take (a
// kernel before 5.4 has pidfd_open but not P_PIDFD: EINVAL; a seccomp filter: ENOSYS, EPERM) says
// nothing of the child, which is then asked for by its number. -1 with errno when it cannot be
// asked; only ECHILD means it was collected elsewhere.
int AskExited(pid_t pid, int pidfd, siginfo_t& info)
{
    if (pidfd >= 0) {
        const int asked = AskWithoutCollecting(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), info);
        if (asked == 0 || errno == ECHILD)
            return asked;
        info = {};
    }
    return AskWithoutCollecting(P_PID, static_cast<id_t>(pid), info);
}

}  // namespace

ChildProcess::~ChildProcess()
{
    if (Started() && !Reap)
        Kill(1);
    CloseStreams();
    CloseFd(InWrite);
    CloseFd(ExitWatch);
}

bool ChildProcess::Start(const QStringList& argv, const ChildOptions& options)
{
    if (Started())
        return false;
    int outWrite = -1, errWrite = -1, inRead = -1, answerWrite = -1;
    bool made = MakePipe(OutRead, outWrite);
    if (made && !options.MergedOutput)
        made = MakePipe(ErrRead, errWrite);
    if (made && options.AnswerPipe)
        made = MakePipe(AnswerRead, answerWrite);
    if (made && (options.InputNeverEnds || options.InputWritten)) {
        int ends[2];
        made = ::pipe2(ends, O_CLOEXEC) == 0;
        if (made) {
            inRead = ends[0];
            InWrite = ends[1];
            // What is written must never hold up the event loop.
            if (options.InputWritten)
                ::fcntl(InWrite, F_SETFL, ::fcntl(InWrite, F_GETFL) | O_NONBLOCK);
        }
    } else if (made) {
        inRead = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        made = inRead >= 0;
    }
    const pid_t pid = made ? SpawnChild(argv, inRead, outWrite, options.MergedOutput ? outWrite : errWrite,
                                        options.WorkingFolder, answerWrite)
                           : -1;
    // The child holds its own copies now: kept here, they would keep the streams from ever ending.
    CloseFd(outWrite);
    CloseFd(errWrite);
    CloseFd(answerWrite);
    CloseFd(inRead);
    if (pid < 0) {
        CloseStreams();
        CloseFd(InWrite);
        return false;
    }
    Pid = pid;
    ExitWatch = OpenExitDescriptor(pid);
    return true;
}

bool ChildProcess::Exited()
{
    if (!Started())
        return true;
    if (Reap)
        return Code != StillActive;
    siginfo_t info{};
    const int asked = AskExited(Pid, ExitWatch, info);
    if (asked == 0 && info.si_pid == 0)
        return false;
    if (asked != 0) {
        if (errno != ECHILD)
            return false;   // the system would not say; nothing says the child ended
        // Collected by someone else: the number may already be another program's.
        Reaped(1);
        return true;
    }
    // The ended child still holds its number and so its group's: what it left running there is
    // killed before the number is given back.
    ::kill(-Pid, SIGKILL);
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(Pid, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    Reaped(got == Pid ? StatusToCode(status) : 1);
    return true;
}

void ChildProcess::Kill(int code)
{
    if (!Started() || Reap)
        return;
    siginfo_t info{};
    if (AskExited(Pid, ExitWatch, info) != 0 && errno == ECHILD) {
        // Collected by someone else: the number may already be another program's.
        Reaped(code);
        return;
    }
    ::kill(-Pid, SIGKILL);
    ::kill(Pid, SIGKILL);
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(Pid, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0)
        ReapInBackground(Pid);
    Reaped(code);
}

void ChildProcess::Reaped(int code)
{
    Reap = true;
    Code = code;
    // The exit descriptor stays open until the record goes: a notifier may still be watching it.
    CloseFd(InWrite);
}

QByteArray ChildProcess::Read(int stream, qsizetype limit)
{
    int& fd = stream == 0 ? OutRead : stream == 1 ? ErrRead : AnswerRead;
    if (fd < 0 || limit <= 0)
        return {};
    QByteArray bytes(limit, Qt::Uninitialized);
    ssize_t count;
    do {
        count = ::read(fd, bytes.data(), static_cast<std::size_t>(limit));
    } while (count < 0 && errno == EINTR);
    if (count < 0 && errno == EAGAIN)
        return {};
    if (count <= 0) {
        CloseFd(fd);
        return {};
    }
    bytes.truncate(count);
    return bytes;
}

bool ChildProcess::Drained(int stream)
{
    const int fd = StreamFd(stream);
    if (fd < 0)
        return true;
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
        return false;
    pollfd end{fd, POLLIN, 0};
    return ::poll(&end, 1, 0) > 0 && (end.revents & POLLHUP) && !(end.revents & POLLIN);
}

bool ChildProcess::WriteInput(const QByteArray& bytes)
{
    if (InWrite < 0)
        return false;
    // A write into a pipe nobody reads any more raises SIGPIPE, which would end this program: it
    // is held back for this thread while writing, and taken out again if the write raised it.
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t count;
    do {
        count = ::write(InWrite, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } while (count < 0 && errno == EINTR);
    if (count < 0 && errno == EPIPE && !alreadyPending) {
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return count == bytes.size();
}

void ChildProcess::CloseStreams()
{
    CloseFd(OutRead);
    CloseFd(ErrRead);
    CloseFd(AnswerRead);
}

}  // namespace clipora
