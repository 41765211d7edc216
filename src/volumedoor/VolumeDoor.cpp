#include "volumedoor/VolumeDoor.h"

#include "volumedoor/ThreadSample.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <thread>
#include <vector>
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

VolumeDoor::VolumeDoor(PlaceFolding fold)
    : Fold(std::move(fold)), Receiver(std::make_unique<QObject>()), Box(std::make_shared<volume::Mailbox>())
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

void VolumeDoor::Do(const QString& place, std::function<void()> chore)
{
    Enqueue(place, [chore = std::move(chore)] {
        try {
            chore();
        } catch (...) {
            // A chore that fails leaves the file where it is, as a deletion that fails does.
        }
    });
}

std::size_t VolumeDoor::LaneCount() const
{
    const std::lock_guard<std::mutex> lock(LanesLock);
    return Lanes.size();
}

void VolumeDoor::DropIdleLanes()
{
    // A lane with no task and no worker has nothing a later task could overtake, and nothing
    // queues on it any more once it is out of the map: every task reaches a lane through the map,
    // under LanesLock. What still holds it needs nothing of it: its exiting worker has done with
    // its tasks, and a watcher finds no call in it, its question's answer already on its way.
    for (auto entry = Lanes.begin(); entry != Lanes.end();) {
        // Held here, so that the lane outlives its lock when the map lets go of it.
        const std::shared_ptr<volume::Lane> lane = entry->second;
        const std::lock_guard<std::mutex> lock(lane->Lock);
        const bool idle = lane->Tasks.empty() && !lane->WorkerRunning;
        entry = idle ? Lanes.erase(entry) : std::next(entry);
    }
}

std::shared_ptr<volume::Lane> VolumeDoor::Enqueue(const QString& place, std::function<void()> task)
{
    const QString key = PlaceKey(place, Fold);
    const std::lock_guard<std::mutex> lanesLock(LanesLock);
    DropIdleLanes();
    std::shared_ptr<volume::Lane>& lane = Lanes[key];
    if (!lane)
        lane = std::make_shared<volume::Lane>();
    const std::lock_guard<std::mutex> lock(lane->Lock);
    lane->Tasks.push_back(std::move(task));
    if (!lane->WorkerRunning) {
        lane->WorkerRunning = true;
        // A worker lives while its place has something to do; one that hangs in a call is left to it.
        std::thread(&VolumeDoor::Work, lane).detach();
    }
    return lane;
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
    // Every lane with work is in the map: one is let go only once it is idle.
    std::vector<std::shared_ptr<volume::Lane>> lanes;
    {
        const std::lock_guard<std::mutex> lock(LanesLock);
        for (const auto& [place, lane] : Lanes)
            lanes.push_back(lane);
    }
    for (const std::shared_ptr<volume::Lane>& lane : lanes) {
        std::unique_lock<std::mutex> lock(lane->Lock);
        if (!lane->Idle.wait_until(lock, deadline, [&lane] { return !lane->WorkerRunning; }))
            return false;
    }
    return true;
}

}  // namespace clipora
