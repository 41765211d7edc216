#include "process/ChildSpawn.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace clipora {

namespace {

// Signals whose handling this program may have changed (a quit handler, an ignored SIGPIPE);
// the tool must see them as any program started from a shell does.
constexpr int ResetSignals[] = {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2};

// Runs in the child between fork and exec: only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(char* const* argv, char* const* envp, const char* folder, const int (&sources)[4], int count,
                            pid_t parent, int errorFd)
{
    // Ask to be killed when the parent goes; if it already went, nobody is there to read us.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(127);
    // A group of its own, so that ending the tool ends whatever it started in turn.
    ::setpgid(0, 0);

    // Every signal is still blocked, as the parent left it for the fork: this program's handlers
    // go first, and only then can a signal come, with the handling the tool will have.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int sig : ResetSignals)
        ::sigaction(sig, &defaults, nullptr);
    // Whatever else has a handler of this program: run here, it would act for the program.
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction current {};
        if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)
            ::sigaction(sig, &defaults, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // Move the sources above the child's descriptors first, so setting one never overwrites the
    // source of another (a program started with a closed stdin gets pipes as low as 0), nor the
    // error pipe.
    int moved[4] = {-1, -1, -1, -1};
    for (int i = 0; i < count; ++i)
        moved[i] = ::fcntl(sources[i], F_DUPFD_CLOEXEC, count);
    int error = 0;
    if (errorFd < count) {
        const int movedError = ::fcntl(errorFd, F_DUPFD_CLOEXEC, count);
        if (movedError < 0)
            error = errno ? errno : EBADF;
        else
            errorFd = movedError;
    }
    for (int i = 0; i < count && !error; ++i) {
        if (moved[i] < 0 || ::dup2(moved[i], i) < 0)
            error = errno ? errno : EBADF;
    }
    if (!error && folder && ::chdir(folder) != 0)
        error = errno;
    if (!error) {
        // Everything else of ours stays out of the tool; the error pipe is close-on-exec and
        // needed until exec, so it is not closed here.
        if (::close_range(static_cast<unsigned>(count), ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            const long limit = ::sysconf(_SC_OPEN_MAX);
            for (long fd = count; fd < (limit > 0 ? limit : 1024); ++fd) {
                if (fd != errorFd)
                    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
            }
        }
        ::execve(argv[0], argv, envp);
        error = errno;
    }
    (void)!::write(errorFd, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

QString AbsoluteSearchPath(const QString& path)
{
    QStringList kept;
    for (const QString& entry : path.split(u':'))
        if (entry.startsWith(u'/'))
            kept << entry;
    return kept.join(u':');
}

QString ChildSearchPath(const QString& path)
{
    const QString kept = AbsoluteSearchPath(path);
    if (!kept.isEmpty())
        return kept;
    const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
    std::string system(size, '\0');
    if (size == 0 || ::confstr(_CS_PATH, system.data(), size) != size)
        return QStringLiteral("/bin:/usr/bin");
    system.resize(size - 1);
    const QString absolute = AbsoluteSearchPath(QFile::decodeName(system.c_str()));
    return absolute.isEmpty() ? QStringLiteral("/bin:/usr/bin") : absolute;
}

pid_t SpawnChild(const QStringList& argv, int stdinFd, int stdoutFd, int stderrFd, const QString& workingFolder,
                 int fd3)
{
    if (argv.isEmpty() || stdinFd < 0 || stdoutFd < 0 || stderrFd < 0)
        return -1;

    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string variable(*entry);
        if (variable.rfind("PATH=", 0) == 0)
            variable = "PATH=" + QFile::encodeName(ChildSearchPath(QFile::decodeName(variable.c_str() + 5))).toStdString();
        environment.push_back(std::move(variable));
    }
    std::vector<char*> envPointers;
    for (std::string& variable : environment)
        envPointers.push_back(variable.data());
    envPointers.push_back(nullptr);
    const std::string folder = QFile::encodeName(workingFolder).toStdString();

    // Everything the child needs is made before the fork: it must not allocate.
    std::vector<std::string> encoded;
    encoded.reserve(static_cast<std::size_t>(argv.size()));
    for (const QString& argument : argv) {
        encoded.push_back(QFile::encodeName(argument).toStdString());
        if (encoded.back().find('\0') != std::string::npos)
            return -1;
    }
    std::vector<char*> pointers;
    pointers.reserve(encoded.size() + 1);
    for (std::string& argument : encoded)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec closes it unwritten.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const int sources[4] = {stdinFd, stdoutFd, stderrFd, fd3};
    const int count = fd3 >= 0 ? 4 : 3;
    const pid_t parent = ::getpid();
    // A signal that came between the fork and the child's reset would run this program's handler
    // in the child, with this program's descriptors: the quit handler would tell the window to end.
    // So nothing is delivered across the fork; this thread gets what came meanwhile once its own
    // mask is back, the child once its handling is the default one.
    sigset_t all;
    sigfillset(&all);
    sigset_t callersMask;
    ::pthread_sigmask(SIG_SETMASK, &all, &callersMask);
    const pid_t pid = ::fork();
    if (pid == 0)
        ExecChild(pointers.data(), envPointers.data(), folder.empty() ? nullptr : folder.c_str(), sources, count, parent,
                  report[1]);
    ::pthread_sigmask(SIG_SETMASK, &callersMask, nullptr);
    // The child makes its group itself; made here too, a kill that comes before the child got that
    // far still finds the group.
    if (pid > 0)
        ::setpgid(pid, pid);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return -1;
    }
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == 0)
        return pid;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

int OpenExitDescriptor(pid_t pid)
{
    return pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
}

}  // namespace clipora
