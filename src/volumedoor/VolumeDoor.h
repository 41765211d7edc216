// The one door to the output folder and the folders around it (a stick, a network share): every
// question a job or the row asks of them (free space, a name to reserve, whether a file is there and
// its size, the files beside a source, the record of what was converted) and every deletion there
// goes through here, and is asked on a worker beside the window's thread, never on it.
//
// Questions about one place (a folder, however it is spelt: PlaceKey) are asked one after another
// by that place's worker, so a deletion never overtakes the question before it; a place with
// nothing left to do is let go, and made again when it is next asked about. A question counts as
// unanswered only when the place itself hangs: the call its worker is in (this question's or one
// before it) has spent the question's limit blocked in the kernel, as the kernel tells of the
// worker's thread (BlockedTime). Time the worker is runnable, computing or waiting for a processor
// on a busy machine, does not count, nor does time before the call began or after it returned. An
// answer that is merely slow to be scheduled, or waits in the event queue, is still taken. A caller
// that gives up (its ticket goes, or the place hangs) is never waited for; a question it gave up
// before it began is not asked, and what one made after its caller gave up is undone on the worker.
// Deletions (chores) have no caller: they are done whenever the place answers.
#pragma once

#include "volumedoor/BlockedTime.h"
#include "volumedoor/PlaceKey.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace clipora {

// What a question was answered with: its value, the exception it threw, or neither when the place
// did not answer in time.
template <typename Result>
struct VolumeAnswer {
    std::optional<Result> Value;
    std::exception_ptr Failure;
    bool Stalled() const { return !Value && !Failure; }
};

namespace volume {

enum Phase : int { Queued, Running, Done, GivenUp };

// One question's state, shared by the caller's thread and the worker. Phase moves once from Queued
// or Running to Done (the worker) or GivenUp (the caller), whichever comes first.
struct Question {
    std::atomic<int> Phase{Queued};
    // Read and written on the caller's thread only.
    bool Alive = true;     // the caller still holds its ticket
    bool Settled = false;  // the caller has had its answer
};

// The worker's side of one place.
struct Lane {
    std::mutex Lock;
    std::condition_variable Idle;
    std::deque<std::function<void()>> Tasks;
    bool WorkerRunning = false;
    bool InCall = false;
    // The call the worker is in: counted up at each call, so that a sample of its thread taken
    // while the lock was free is added only to the call it was taken in.
    std::uint64_t CallNumber = 0;
    int CallThread = 0;  // the worker's thread id, as the kernel numbers it
    BlockedTime Blocked;
};

// Where answers are handed to the caller's thread; empty once the door is gone.
struct Mailbox {
    std::mutex Lock;
    QObject* Receiver = nullptr;
};

}  // namespace volume

// The caller's hold on one question: while it is held the answer is delivered; once it goes the
// caller has given up.
class VolumeTicket {
public:
    VolumeTicket() = default;
    explicit VolumeTicket(std::shared_ptr<volume::Question> question) : State(std::move(question)) {}
    ~VolumeTicket() { GiveUp(); }
    VolumeTicket(VolumeTicket&& other) noexcept : State(std::exchange(other.State, nullptr)) {}
    VolumeTicket& operator=(VolumeTicket&& other) noexcept
    {
        if (this != &other) {
            GiveUp();
            State = std::exchange(other.State, nullptr);
        }
        return *this;
    }
    VolumeTicket(const VolumeTicket&) = delete;
    VolumeTicket& operator=(const VolumeTicket&) = delete;

    // Whether the answer is still to come.
    bool Pending() const { return State && State->Alive && !State->Settled; }
    void GiveUp();

private:
    std::shared_ptr<volume::Question> State;
};

class VolumeDoor {
public:
    // Made on the thread the answers are for, which has an event loop. `fold` is the last step of
    // the spelling of a place (PlaceKey).
    explicit VolumeDoor(PlaceFolding fold = {});
    // Nothing is delivered afterwards; what the workers still have to do they do, or undo.
    ~VolumeDoor();
    VolumeDoor(const VolumeDoor&) = delete;
    VolumeDoor& operator=(const VolumeDoor&) = delete;

    // Asks `work` of `place` (the folder it is about). `answered` gets its value or exception, or a
    // stalled answer once the place has hung for `limit`; it is not called once the ticket has gone.
    // `undo` (on the worker) takes back what `work` made when its caller gave up meanwhile.
    template <typename Result>
    [[nodiscard]] VolumeTicket Ask(const QString& place, std::chrono::milliseconds limit, std::function<Result()> work,
                                   std::function<void(const VolumeAnswer<Result>&)> answered,
                                   std::function<void(const Result&)> undo = {});

    // A change the caller wants made whatever becomes of its ticket (a record, a playlist): `work`
    // is done when the place answers, even once the ticket has gone; `answered` gets its value or
    // exception, or a stalled answer, while the ticket is held.
    template <typename Result>
    [[nodiscard]] VolumeTicket Commit(const QString& place, std::chrono::milliseconds limit,
                                      std::function<Result()> work,
                                      std::function<void(const VolumeAnswer<Result>&)> answered);

    // A chore of `place` nobody waits for (a deletion): done when the place answers.
    void Do(const QString& place, std::function<void()> chore);

    // Waits at most `limit` until no place has anything left to do; true when none has. For the
    // program's end, once the window has gone.
    bool Settle(std::chrono::milliseconds limit);

    // The place a question about `path` is asked on: the folder it lies in.
    static QString PlaceOf(const QString& path);

    // How many places the door holds a worker's queue for: those with work, and the idle ones that
    // have not been let go yet (they go when a place is next asked about).
    std::size_t LaneCount() const;

private:
    // Queues `task` on the lane of `place`, made when there is none, and gives that lane; lets go of
    // the lanes that are idle first.
    std::shared_ptr<volume::Lane> Enqueue(const QString& place, std::function<void()> task);
    void DropIdleLanes();
    static void Work(std::shared_ptr<volume::Lane> lane);
    // How often a question with `limit` looks at the call its place is in.
    static std::chrono::milliseconds LookInterval(std::chrono::milliseconds limit);
    // Looks at the thread of `lane`'s call. Nothing when that call has been blocked for at least
    // `limit` (the place hangs); else how long to wait before looking again.
    static std::optional<std::chrono::milliseconds> StillAnswering(volume::Lane& lane, std::chrono::milliseconds limit);
    template <typename Result>
    VolumeTicket Enter(const QString& place, std::chrono::milliseconds limit, std::function<Result()> work,
                       std::function<void(const VolumeAnswer<Result>&)> answered, std::function<void(const Result&)> undo,
                       bool whatever);
    template <typename Result>
    void Watch(std::shared_ptr<volume::Lane> lane, std::shared_ptr<volume::Question> question,
               std::chrono::milliseconds limit, std::chrono::milliseconds after,
               std::shared_ptr<std::function<void(const VolumeAnswer<Result>&)>> answered);

    const PlaceFolding Fold;
    std::unique_ptr<QObject> Receiver;
    std::shared_ptr<volume::Mailbox> Box;
    mutable std::mutex LanesLock;
    // By PlaceKey: one lane a place, whichever spelling it was asked by.
    std::map<QString, std::shared_ptr<volume::Lane>> Lanes;
};

template <typename Result>
VolumeTicket VolumeDoor::Ask(const QString& place, std::chrono::milliseconds limit, std::function<Result()> work,
                               std::function<void(const VolumeAnswer<Result>&)> answered,
                               std::function<void(const Result&)> undo)
{
    return Enter<Result>(place, limit, std::move(work), std::move(answered), std::move(undo), false);
}

template <typename Result>
VolumeTicket VolumeDoor::Commit(const QString& place, std::chrono::milliseconds limit, std::function<Result()> work,
                                std::function<void(const VolumeAnswer<Result>&)> answered)
{
    return Enter<Result>(place, limit, std::move(work), std::move(answered), {}, true);
}

// `whatever`: the work is done even when its caller has given up before it began.
template <typename Result>
VolumeTicket VolumeDoor::Enter(const QString& place, std::chrono::milliseconds limit, std::function<Result()> work,
                               std::function<void(const VolumeAnswer<Result>&)> answered,
                               std::function<void(const Result&)> undo, bool whatever)
{
    auto question = std::make_shared<volume::Question>();
    auto handler = std::make_shared<std::function<void(const VolumeAnswer<Result>&)>>(std::move(answered));
    // Runs on the caller's thread once the worker has answered.
    auto deliver = [this, question, handler, undo, place](VolumeAnswer<Result> answer) {
        if (!question->Alive || question->Settled) {
            if (answer.Value && undo)
                Do(place, [undo, value = *answer.Value] { undo(value); });
            return;
        }
        question->Settled = true;
        (*handler)(answer);
    };
    auto task = [question, work = std::move(work), undo, deliver = std::move(deliver), box = Box, whatever]() mutable {
        int expected = volume::Queued;
        // Given up before it began: nothing is asked.
        if (!question->Phase.compare_exchange_strong(expected, volume::Running) && !whatever)
            return;
        VolumeAnswer<Result> answer;
        try {
            answer.Value = work();
        } catch (...) {
            answer.Failure = std::current_exception();
        }
        expected = volume::Running;
        const bool taken = question->Phase.compare_exchange_strong(expected, volume::Done);
        const std::lock_guard<std::mutex> lock(box->Lock);
        if (taken && box->Receiver) {
            QMetaObject::invokeMethod(
                box->Receiver, [deliver = std::move(deliver), answer = std::move(answer)] { deliver(answer); },
                Qt::QueuedConnection);
            return;
        }
        // Nobody takes the answer any more: what the question made is taken back here.
        if (answer.Value && undo)
            undo(*answer.Value);
    };
    Watch<Result>(Enqueue(place, std::move(task)), question, limit, LookInterval(limit), handler);
    return VolumeTicket(question);
}

template <typename Result>
void VolumeDoor::Watch(std::shared_ptr<volume::Lane> lane, std::shared_ptr<volume::Question> question,
                         std::chrono::milliseconds limit, std::chrono::milliseconds after,
                         std::shared_ptr<std::function<void(const VolumeAnswer<Result>&)>> answered)
{
    QTimer::singleShot(after, Receiver.get(), [this, lane, question, limit, answered] {
        if (!question->Alive || question->Settled)
            return;
        if (const std::optional<std::chrono::milliseconds> wait = StillAnswering(*lane, limit)) {
            Watch<Result>(lane, question, limit, *wait, answered);
            return;
        }
        // The place hangs in a call, this question's or one before it: it is given up unless its
        // answer is already on its way.
        int expected = volume::Queued;
        if (!question->Phase.compare_exchange_strong(expected, volume::GivenUp)) {
            expected = volume::Running;
            if (!question->Phase.compare_exchange_strong(expected, volume::GivenUp))
                return;
        }
        question->Settled = true;
        (*answered)(VolumeAnswer<Result>{});
    });
}

}  // namespace clipora
