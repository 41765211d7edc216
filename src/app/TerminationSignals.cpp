#include "app/TerminationSignals.h"

#include "app/CliporaForm.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace clipora {

namespace {

constexpr int CaughtSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler's one way out: a byte on this socket, which the event loop picks up.
int SignalSocket[2] = {-1, -1};

void OnSignal(int signal)
{
    const int saved = errno;
    const char number = static_cast<char>(signal);
    (void)!::write(SignalSocket[1], &number, 1);
    errno = saved;
}

}  // namespace

bool EndOnTerminationSignals(TCliporaForm& form)
{
    if (SignalSocket[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalSocket) != 0)
        return false;
    // A handler must never block, whatever arrives at once.
    ::fcntl(SignalSocket[1], F_SETFL, ::fcntl(SignalSocket[1], F_GETFL) | O_NONBLOCK);

    auto* notifier = new QSocketNotifier(SignalSocket[0], QSocketNotifier::Read, &form);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form, notifier] {
        char number = 0;
        if (::read(SignalSocket[0], &number, 1) != 1)
            return;
        notifier->setEnabled(false);
        form.EndForShutdown();
        // Ended the way the signal asked, so whoever sent it sees it obeyed.
        const int signal = number;
        std::signal(signal, SIG_DFL);
        ::raise(signal);
    });

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool caught = true;
    for (int signal : CaughtSignals)
        caught = ::sigaction(signal, &action, nullptr) == 0 && caught;
    return caught;
}

}  // namespace clipora
