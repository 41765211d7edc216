#include "volumedoor/VolumeDoor.h"

#include "volumedoor/ThreadSample.h"

#include <QFileInfo>
#include <algorithm>
#include <thread>
#include <unistd.h>

namespace clipora {

void VolumeTicket::GiveUp()
{
    if (!State)
        return;
    State->Alive = false;
    int expected = volume::Queued;
    if (!State->Phase.compare_exchange_strong(expected, volume::GivenUp)) {
        expected = volume::Running;
        State->Phase.compare_exchange_strong(expected, volume::GivenUp);
    }
    State.reset();
}

VolumeDoor::VolumeDoor() : Receiver(std::make_unique<QObject>()), Box(std::make_shared<volume::Mailbox>())
{
    Box->Receiver = Receiver.get();
}

VolumeDoor::~VolumeDoor()
{
    const std::lock_guard<std::mutex> lock(Box->Lock);
    Box->Receiver = nullptr;
}

QString VolumeDoor::PlaceOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

std::shared_ptr<volume::Lane> VolumeDoor::LaneOf(const QString& place)
{
    std::shared_ptr<volume::Lane>& lane = Lanes[place];
    if (!lane)
        lane = std::make_shared<volume::Lane>();
    return lane;
}

void VolumeDoor::Do(const QString& place, std::function<void()> chore)
{
    Enqueue(LaneOf(place), [chore = std::move(chore)] {
        try {
            chore();
        } catch (...) {
            // A chore that fails leaves the file where it is, as a deletion that fails does.
        }
    });
}

void VolumeDoor::Enqueue(const std::shared_ptr<volume::Lane>& lane, std::function<void()> task)
{
    const std::lock_guard<std::mutex> lock(lane->Lock);
    lane->Tasks.push_back(std::move(task));
    if (lane->WorkerRunning)
        return;
    lane->WorkerRunning = true;
    // A worker lives while its place has something to do; one that hangs in a call is left to it.
    std::thread(&VolumeDoor::Work, lane).detach();
}

void VolumeDoor::Work(std::shared_ptr<volume::Lane> lane)
{
    std::unique_lock<std::mutex> lock(lane->Lock);
    while (!lane->Tasks.empty()) {
        std::function<void()> task = std::move(lane->Tasks.front());
        lane->Tasks.pop_front();
        lane->InCall = true;
        ++lane->CallNumber;
        lane->CallThread = static_cast<int>(::gettid());
        lane->Blocked = BlockedTime();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        lane->InCall = false;
    }
    lane->WorkerRunning = false;
    lane->Idle.notify_all();
}

std::chrono::milliseconds VolumeDoor::LookInterval(std::chrono::milliseconds limit)
{
    // Ten looks a limit: a call that hangs is given up a tenth of the limit late at most, for a
    // read of a small file of /proc each time.
    return std::max(limit / 10, std::chrono::milliseconds(1));
}

std::optional<std::chrono::milliseconds> VolumeDoor::StillAnswering(volume::Lane& lane, std::chrono::milliseconds limit)
{
    const std::chrono::milliseconds again = LookInterval(limit);
    std::uint64_t call = 0;
    int thread = 0;
    {
        const std::lock_guard<std::mutex> lock(lane.Lock);
        if (!lane.InCall)
            return again;
        call = lane.CallNumber;
        thread = lane.CallThread;
    }
    // The thread is sampled without the lock, which its worker wants between calls. The sample
    // belongs to the call only when that call is still the one running once it is taken: the
    // thread then lived throughout, and the number was still its own.
    const ThreadSample sample = SampleThread(thread);
    const auto at = BlockedTime::Clock::now();
    const std::lock_guard<std::mutex> lock(lane.Lock);
    if (!lane.InCall || lane.CallNumber != call)
        return again;
    lane.Blocked.Look(at, sample);
    const auto left = limit - lane.Blocked.Total();
    if (left <= BlockedTime::Clock::duration::zero())
        return std::nullopt;
    return std::clamp(std::chrono::ceil<std::chrono::milliseconds>(left), std::chrono::milliseconds(1), again);
}

bool VolumeDoor::Settle(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (auto& [place, lane] : Lanes) {
        std::unique_lock<std::mutex> lock(lane->Lock);
        if (!lane->Idle.wait_until(lock, deadline, [&lane = lane] { return !lane->WorkerRunning; }))
            return false;
    }
    return true;
}

}  // namespace clipora
