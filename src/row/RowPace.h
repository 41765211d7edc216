// How much of a row runs at once. Several conversions: as many as the row was given places for,
// and as far as the memory it may take holds them; two downloads at a time: sites hand each
// connection only so much, and the second keeps the conversions fed, while more would only split
// a home line further; nothing new while a box of the row is open; and what asks the user (the
// offer of current tools, a refusal's box) or ends a job only in its file's turn, so that the log
// still tells one file after another. Every job of the row asks it before each step, through its
// gate; the job whose turn it is waits for nothing but a box.
#pragma once

#include "jobs/Job.h"

#include <cstdint>
#include <map>
#include <optional>

namespace clipora {

class RowPace {
public:
    // `conversions`: how many at once (at least one); `memory`: what they may take together, in
    // bytes (nothing: not known, and not counted).
    explicit RowPace(int conversions = 1, std::optional<std::int64_t> memory = std::nullopt);

    int Conversions() const { return AtOnce; }
    static constexpr int DownloadsAtOnce = 2;

    // The gate's question for `job`: may it take `step` now? It asks before each step, so what it
    // was doing before has ended. `turn`: its file's turn has come.
    bool MayTake(const Job* job, const JobStep& step, bool turn);
    // `job` takes nothing any more: it ended, or was dropped.
    void Left(const Job* job);
    // Whether a place was given back since the last question: a job that waits may go on now.
    bool TakeFreed() { return std::exchange(Freed, false); }

    // A box of the row is open: nothing new starts until it is closed.
    void Hold() { ++Boxes; }
    void Release();

private:
    struct Taking {
        bool Converting = false;
        bool Downloading = false;
        std::int64_t Memory = 0;
    };
    // What the jobs in their steps take.
    std::map<const Job*, Taking> Under;
    int AtOnce = 1;
    std::optional<std::int64_t> MemoryShare;
    int Boxes = 0;
    bool Freed = false;
};

}  // namespace clipora
