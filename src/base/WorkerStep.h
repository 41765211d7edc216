// Work that may take a while (a request, a tool asked about itself, a fetch of a tool) runs on a
// thread of its own, so the event loop never waits for it. Its
// result, and anything it posts on the way (log lines), arrive on the thread that started it, in
// order. It can be cancelled at any moment: Cancel waits for the thread, so nothing of the step
// runs or arrives afterwards.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <utility>

namespace clipora {

class WorkerStep : public QObject {
public:
    // Hands a call to the thread that started the step; callable from the step's thread.
    using Post = std::function<void(std::function<void()>)>;

    WorkerStep() = default;
    ~WorkerStep() override { Cancel(); }
    WorkerStep(const WorkerStep&) = delete;
    WorkerStep& operator=(const WorkerStep&) = delete;

    // Runs `work` on a thread of its own, cancelling a step under way first. `work` watches
    // `cancelled` and returns soon once it is set; `done` gets its result on this object's thread,
    // unless the step was cancelled meanwhile. A `work` that throws gives a default Result.
    template <typename Result, typename Work, typename Done>
    void Run(Work work, Done done)
    {
        Cancel();
        Cancelled = false;
        const unsigned run = ++RunNumber;
        Post post = [this, run](std::function<void()> call) { Deliver(run, std::move(call)); };
        Worker = std::thread([this, run, post, work = std::move(work), done = std::move(done)]() mutable {
            Result result{};
            try {
                result = work(static_cast<const std::atomic<bool>&>(Cancelled), post);
            } catch (...) {
                result = Result{};
            }
            Deliver(run, [this, result = std::move(result), done = std::move(done)] {
                // The thread has handed over its last word and is ending.
                if (Worker.joinable())
                    Worker.join();
                done(result);
            });
        });
    }

    // Ends the step under way, if any, and waits for its thread. Every call counts as an end: what
    // Generation said before it no longer holds after it.
    void Cancel()
    {
        Cancelled = true;
        ++RunNumber;
        if (Worker.joinable())
            Worker.join();
    }

    bool Running() const { return Worker.joinable(); }

    // Changes with every step started or cancelled: a caller that gave up control for a while (a
    // question box) sees whether the job was ended meanwhile.
    unsigned Generation() const { return RunNumber.load(); }

private:
    void Deliver(unsigned run, std::function<void()> call)
    {
        QMetaObject::invokeMethod(
            this,
            [this, run, call = std::move(call)] {
                if (run == RunNumber.load())
                    call();
            },
            Qt::QueuedConnection);
    }

    std::thread Worker;
    std::atomic<bool> Cancelled{false};
    std::atomic<unsigned> RunNumber{0};
};

}  // namespace clipora
