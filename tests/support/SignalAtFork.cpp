#include "support/SignalAtFork.h"

#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <unistd.h>

namespace clipora::test {

namespace {

// 0: forks run untouched.
std::atomic<int> RaisedSignal{0};

}  // namespace

SignalAtFork::SignalAtFork(int signal)
{
    RaisedSignal = signal;
}

SignalAtFork::~SignalAtFork()
{
    RaisedSignal = 0;
}

}  // namespace clipora::test

// This program's fork stands in for the C library's: the code under test calls it by its plain
// name, and a definition in the program comes before the library's. It hands every call on to the
// library's fork, so only the raised signal tells the two apart.
extern "C" pid_t fork() noexcept
{
    using Fork = pid_t (*)();
    static const Fork libraryFork = reinterpret_cast<Fork>(::dlsym(RTLD_NEXT, "fork"));
    const int signal = clipora::test::RaisedSignal.load();
    const pid_t pid = libraryFork();
    if (pid >= 0 && signal != 0)
        ::raise(signal);
    return pid;
}
