// A converter child process and its pipes on POSIX: both output streams in one pipe, standard
// input on a pipe that never delivers data, nothing else inherited.
#pragma once

#include <QStringList>
#include <sys/types.h>

namespace clipora {

// The exit code reported for a converter that is still running.
inline constexpr int StillActive = 259;

// Pipe ends of one converter run; -1 where there is none. The child's ends are closed in the
// parent once the child holds them. The ends belong to this record: they are closed with it.
struct ConverterPipes {
    int StdOutRead = -1;
    int StdOutWrite = -1;
    int StdInRead = -1;
    int StdInWrite = -1;

    ConverterPipes() = default;
    ConverterPipes(const ConverterPipes&) = delete;
    ConverterPipes& operator=(const ConverterPipes&) = delete;
    ~ConverterPipes() { Close(); }

    // Closes every end still open and marks it -1.
    void Close();
    bool IsClosed() const { return StdOutRead < 0; }
};

// The record of the last converter started. Move-only; a default one stands for "none started".
class ConverterProcess {
public:
    ConverterProcess() = default;
    explicit ConverterProcess(pid_t pid);
    ConverterProcess(ConverterProcess&& other) noexcept;
    ConverterProcess& operator=(ConverterProcess&& other) noexcept;
    ConverterProcess(const ConverterProcess&) = delete;
    ConverterProcess& operator=(const ConverterProcess&) = delete;
    // Reaps an ended child so no zombie stays; a running one is left running.
    ~ConverterProcess();

    bool IsNull() const { return Pid == 0; }
    pid_t ProcessId() const { return Pid; }

    // StillActive while running, never waiting; afterwards the exit status, and 128 + signal
    // for a child ended by a signal. A child that cannot be asked counts as ended (code 1).
    int ExitCode();

    // Kills the process group the child leads (what is left of it when the child has exited) and a
    // running child itself (SIGKILL), and reaps it; `exitCode` is what ExitCode reports then.
    void Terminate(int exitCode);

private:
    void Release();

    pid_t Pid = 0;
    bool Reaped = false;
    int Code = StillActive;
};

// Closes `pipes`' previous ends, creates two new pipes (O_CLOEXEC) and starts argv[0] with the
// given arguments (SpawnChild): stdin from the input pipe, stdout and stderr into the output pipe.
// On success `process` takes the new child and true is returned; on failure `process` is left
// untouched, every end the call made is closed again (`pipes` are all -1) and false is returned.
bool SpawnConverter(const QStringList& argv, ConverterPipes& pipes, ConverterProcess& process);

}  // namespace clipora
