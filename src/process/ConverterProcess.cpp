#include "process/ConverterProcess.h"

#include "process/ChildSpawn.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace clipora {

namespace {

void CloseEnd(int& fd)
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

}  // namespace

void ConverterPipes::Close()
{
    CloseEnd(StdOutRead);
    CloseEnd(StdOutWrite);
    CloseEnd(StdInRead);
    CloseEnd(StdInWrite);
}

ConverterProcess::ConverterProcess(pid_t pid)
    : Pid(pid)
{
}

ConverterProcess::ConverterProcess(ConverterProcess&& other) noexcept
    : Pid(std::exchange(other.Pid, 0))
    , Reaped(std::exchange(other.Reaped, false))
    , Code(std::exchange(other.Code, StillActive))
{
}

ConverterProcess& ConverterProcess::operator=(ConverterProcess&& other) noexcept
{
    if (this != &other) {
        Release();
        Pid = std::exchange(other.Pid, 0);
        Reaped = std::exchange(other.Reaped, false);
        Code = std::exchange(other.Code, StillActive);
    }
    return *this;
}

ConverterProcess::~ConverterProcess()
{
    Release();
}

void ConverterProcess::Release()
{
    // Asking once collects an ended child; a running one keeps running untouched.
    if (Pid > 0 && !Reaped)
        ExitCode();
}

int ConverterProcess::ExitCode()
{
    // Never pass a pid of 0 on: waitpid would then wait for the whole process group.
    if (Pid <= 0)
        return 1;
    if (Reaped)
        return Code;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(Pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return StillActive;
    Reaped = true;
    Code = result == Pid ? StatusToCode(status) : 1;
    return Code;
}

void ConverterProcess::Terminate(int exitCode)
{
    if (Pid == 0)
        return;
    // Asked before the group is killed: a child that dies of this kill is one that was ended here.
    const bool running = ExitCode() == StillActive;
    // The whole group: a tool's own children (yt-dlp's FFmpeg, say) go with it, also when the
    // tool itself has already exited and left them running.
    ::kill(-Pid, SIGKILL);
    if (!running)
        return;  // an ended child keeps the code it ended with
    ::kill(Pid, SIGKILL);
    int status = 0;
    while (::waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
    }
    Reaped = true;
    Code = exitCode;
}

bool SpawnConverter(const QStringList& argv, ConverterPipes& pipes, ConverterProcess& process)
{
    // The previous stage's ends are of no use any more, and a long session must not pile them up.
    pipes.Close();

    int output[2] = {-1, -1};
    int input[2] = {-1, -1};
    const bool outputMade = ::pipe2(output, O_CLOEXEC) == 0;
    const bool inputMade = ::pipe2(input, O_CLOEXEC) == 0;
    pipes.StdOutRead = output[0];
    pipes.StdOutWrite = output[1];
    pipes.StdInRead = input[0];
    pipes.StdInWrite = input[1];
    // The arguments go to the program exactly as given: no shell sees them, so blanks and quotes
    // inside a file name cannot split it or add arguments.
    const pid_t pid = outputMade && inputMade ? SpawnChild(argv, pipes.StdInRead, pipes.StdOutWrite, pipes.StdOutWrite)
                                              : -1;
    if (pid < 0) {
        // Nobody will ever write to these; a window that fails to start tools again and again
        // must not collect them.
        pipes.Close();
        return false;
    }

    // The child holds its own copies now; keeping ours would stop the reader from ever seeing
    // the end of the output. The input's write end stays open, so the child's stdin never ends.
    CloseEnd(pipes.StdOutWrite);
    CloseEnd(pipes.StdInRead);
    process = ConverterProcess(pid);
    return true;
}

}  // namespace clipora
