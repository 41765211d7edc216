// Calls that may block for as long as a file system does not answer (a removable volume that
// stalls, a user-space file system that hangs), made on threads of their own that nobody ever waits
// for. Each answer comes back on the receiver's thread through its event loop, or, when it has
// not come within the call's time limit, the call is answered with nothing; whichever comes first
// counts, once. Once the object is gone, nothing more is delivered.
#pragma once

#include "base/BoundedCall.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace clipora {

class OffThreadCalls {
public:
    // `receiver` lives on the thread the answers are for, at least as long as this object.
    explicit OffThreadCalls(QObject* receiver) : Box(std::make_shared<Mailbox>()) { Box->Receiver = receiver; }
    ~OffThreadCalls()
    {
        const std::lock_guard<std::mutex> lock(Box->Lock);
        Box->Receiver = nullptr;
    }
    OffThreadCalls(const OffThreadCalls&) = delete;
    OffThreadCalls& operator=(const OffThreadCalls&) = delete;

    // `answered` gets `work`'s result, or the exception it threw, or neither when `limit` passed
    // first.
    template <typename Result>
    void Ask(std::chrono::milliseconds limit, std::function<Result()> work,
             std::function<void(std::optional<Result>, std::exception_ptr)> answered)
    {
        // Read and written on the receiver's thread only.
        const auto settled = std::make_shared<bool>(false);
        QTimer::singleShot(limit, Box->Receiver, [settled, answered] {
            if (!std::exchange(*settled, true))
                answered(std::nullopt, nullptr);
        });
        std::thread([box = Box, settled, work = std::move(work), answered]() {
            // Named, not bound: a lambda below takes them.
            std::pair<std::optional<Result>, std::exception_ptr> kept = RunKeepingFailure(work);
            const std::lock_guard<std::mutex> lock(box->Lock);
            if (!box->Receiver)
                return;
            QMetaObject::invokeMethod(
                box->Receiver,
                [settled, answered, kept = std::move(kept)] {
                    if (!std::exchange(*settled, true))
                        answered(kept.first, kept.second);
                },
                Qt::QueuedConnection);
        }).detach();
    }

private:
    struct Mailbox {
        std::mutex Lock;
        QObject* Receiver = nullptr;
    };
    std::shared_ptr<Mailbox> Box;
};

}  // namespace clipora
