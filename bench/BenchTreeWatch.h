// A watch over this process and every process below it while a benchmark's run goes on: every
// 20 ms or so it adds up their resident memory and counts the FFmpeg conversions into PSP videos
// running at once, from another thread; what it saw is given when it is stopped. A pass over the
// whole of /proc costs a millisecond or more, so new processes are looked for only every 100 ms:
// in between, the processes already known are read again, which costs little of the processors
// the measured work runs on.
#pragma once

#include "BenchProcessTree.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace clipora::bench {

struct TreeSeen {
    long long PeakBytes = 0;         // the most the tree held at once
    int MostConversions = 0;         // the most PSP conversions running at once
    // The arguments of every PSP conversion seen, in the order they started.
    std::vector<QStringList> Conversions;
};

class TreeWatch {
public:
    TreeWatch() : Thread([this] { Watch(); }) {}
    ~TreeWatch() { Stop(); }
    TreeWatch(const TreeWatch&) = delete;
    TreeWatch& operator=(const TreeWatch&) = delete;

    TreeSeen Stop()
    {
        {
            const std::lock_guard<std::mutex> lock(Mutex);
            Stopping = true;
        }
        Wake.notify_all();
        if (Thread.joinable())
            Thread.join();
        TreeSeen seen = Seen;
        for (const auto& [start, arguments] : Started)
            seen.Conversions.push_back(arguments);
        return seen;
    }

private:
    // A process caught between its fork and its exec still runs the benchmark's program: what it
    // runs is known once its first argument is no longer the benchmark's.
    struct Known {
        ProcessEntry Process;
        bool Decided = false;
        bool Conversion = false;
    };

    static constexpr int TicksPerPass = 5;

    // What `process`, found on a pass over /proc, is known as: as before when it was seen before.
    static Known KnownAs(const ProcessEntry& process, const std::vector<Known>& known)
    {
        const auto was = std::find_if(known.begin(), known.end(),
                                      [&](const Known& k) { return k.Process.SameProcess(process); });
        Known entry = was != known.end() ? *was : Known{};
        entry.Process = process;
        return entry;
    }

    void Decide(Known& entry, const QString& selfProgram)
    {
        const QStringList arguments = CommandLineOf(entry.Process.Pid);
        if (arguments.isEmpty() || arguments.first() == selfProgram)
            return;
        entry.Decided = true;
        entry.Conversion = PspConversion(arguments);
        if (entry.Conversion)
            Started.emplace(std::make_pair(entry.Process.StartTicks, entry.Process.Pid), arguments);
    }

    void Watch()
    {
        const pid_t self = ::getpid();
        const QString selfProgram = CommandLineOf(self).value(0);
        std::vector<Known> known;
        std::unique_lock<std::mutex> lock(Mutex);
        for (int tick = 0; !Stopping; ++tick) {
            lock.unlock();
            std::vector<Known> now;
            if (tick % TicksPerPass == 0) {
                for (const ProcessEntry& process : DescendantsOf(self))
                    now.push_back(KnownAs(process, known));
            } else {
                for (const Known& entry : known) {
                    if (const std::optional<ProcessEntry> again = StillUnderItsParent(entry.Process))
                        now.push_back(Known{*again, entry.Decided, entry.Conversion});
                }
            }
            long long bytes = ResidentBytes(self);
            int conversions = 0;
            for (Known& entry : now) {
                if (!entry.Decided)
                    Decide(entry, selfProgram);
                bytes += ResidentBytes(entry.Process.Pid);
                if (entry.Conversion && entry.Process.State != 'Z')
                    ++conversions;
            }
            known = std::move(now);
            Seen.PeakBytes = std::max(Seen.PeakBytes, bytes);
            Seen.MostConversions = std::max(Seen.MostConversions, conversions);
            lock.lock();
            Wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return Stopping; });
        }
    }

    std::mutex Mutex;
    std::condition_variable Wake;
    bool Stopping = false;
    TreeSeen Seen;
    std::map<std::pair<unsigned long long, pid_t>, QStringList> Started;
    std::thread Thread;   // last: it starts once everything it uses is there
};

}  // namespace clipora::bench
