// A notifier of a pipe or a process that is done with: it stops at once, and goes once the event
// loop is back, since it may be the very notifier whose signal is being delivered.
#pragma once

#include <QSocketNotifier>

namespace clipora {

inline void DiscardNotifier(QSocketNotifier*& notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

}  // namespace clipora
