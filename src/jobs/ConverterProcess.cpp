#include "jobs/ConverterProcess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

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

// Spawn attributes that give the converter a clean signal state: a blocked or ignored signal of
// this program (SIGPIPE, for one) must not change how the tool behaves.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&Attr);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&Attr, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
            sigaddset(&defaults, sig);
        posix_spawnattr_setsigdefault(&Attr, &defaults);
        posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&Attr); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* Get() const { return &Attr; }

private:
    posix_spawnattr_t Attr;
};

// The child's standard handles come from the pipes; every other descriptor of this program,
// inheritable or not, stays out of the converter.
class SpawnFileActions {
public:
    SpawnFileActions(int stdinFd, int outputFd)
    {
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, stdinFd, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&Actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&Actions, outputFd, STDERR_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&Actions, STDERR_FILENO + 1);
    }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&Actions); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    const posix_spawn_file_actions_t* Get() const { return &Actions; }

private:
    posix_spawn_file_actions_t Actions;
};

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
    if (ExitCode() != StillActive)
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
    if (!outputMade || !inputMade || argv.isEmpty())
        return false;

    // The arguments go to the program exactly as given: no shell sees them, so blanks and quotes
    // inside a file name cannot split it or add arguments.
    std::vector<std::string> encoded;
    encoded.reserve(argv.size());
    for (const QString& argument : argv)
        encoded.push_back(QFile::encodeName(argument).toStdString());
    std::vector<char*> pointers;
    pointers.reserve(encoded.size() + 1);
    for (std::string& argument : encoded)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    const SpawnFileActions actions(pipes.StdInRead, pipes.StdOutWrite);
    const SpawnAttributes attributes;
    pid_t pid = 0;
    if (::posix_spawn(&pid, pointers[0], actions.Get(), attributes.Get(), pointers.data(), environ) != 0)
        return false;

    // The child holds its own copies now; keeping ours would stop the reader from ever seeing
    // the end of the output. The input's write end stays open, so the child's stdin never ends.
    CloseEnd(pipes.StdOutWrite);
    CloseEnd(pipes.StdInRead);
    process = ConverterProcess(pid);
    return true;
}

}  // namespace clipora
