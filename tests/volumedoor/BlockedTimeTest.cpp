// The time a call spends blocked, from samples of its thread: only stretches the thread was
// blocked throughout count, never one it ran or waited for a processor in.
#include "volumedoor/BlockedTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace clipora {
namespace {

using namespace std::chrono_literals;

struct TimedSample {
    std::chrono::milliseconds At;
    ThreadSample Sample;
};

ThreadSample Blocked(std::uint64_t switches)
{
    return {true, false, switches};
}

ThreadSample Runnable(std::uint64_t switches)
{
    return {true, true, switches};
}

const ThreadSample Unknown{};

TEST(BlockedTimeTest, CountsOnlyTheStretchesTheThreadWasBlockedThroughout)
{
    struct BlockedCase {
        const char* Case;
        std::vector<TimedSample> Samples;
        std::chrono::milliseconds Total;
    };
    const std::vector<BlockedCase> cases = {
        {"blocked throughout", {{0ms, Blocked(5)}, {10ms, Blocked(5)}, {30ms, Blocked(5)}}, 30ms},
        {"runnable at one end of each stretch", {{0ms, Runnable(5)}, {10ms, Blocked(6)}, {20ms, Runnable(6)}}, 0ms},
        {"always runnable, as a call that computes or is starved",
         {{0ms, Runnable(1)}, {100ms, Runnable(1)}, {200ms, Runnable(9)}}, 0ms},
        {"blocked at each sample but on a processor in between",
         {{0ms, Blocked(5)}, {10ms, Blocked(6)}, {20ms, Blocked(7)}}, 0ms},
        {"from the first sample that sees it blocked for good",
         {{0ms, Runnable(1)}, {10ms, Blocked(2)}, {20ms, Blocked(2)}, {50ms, Blocked(2)}}, 40ms},
        {"stretches of two blocked spells add up",
         {{0ms, Blocked(1)}, {10ms, Blocked(1)}, {20ms, Runnable(1)}, {30ms, Blocked(2)}, {45ms, Blocked(2)}}, 25ms},
        {"a kernel that does not tell counts the time", {{0ms, Unknown}, {10ms, Unknown}, {25ms, Unknown}}, 25ms},
        {"an unknown sample beside a runnable one", {{0ms, Unknown}, {10ms, Runnable(3)}, {20ms, Unknown}}, 0ms},
        {"a sample no later than the last is left out",
         {{0ms, Blocked(1)}, {10ms, Blocked(1)}, {5ms, Runnable(2)}, {10ms, Runnable(2)}, {20ms, Blocked(1)}}, 20ms},
    };
    const BlockedTime::Clock::time_point start = BlockedTime::Clock::now();
    for (const BlockedCase& c : cases) {
        SCOPED_TRACE(c.Case);
        BlockedTime blocked;
        for (const TimedSample& sample : c.Samples)
            blocked.Look(start + sample.At, sample.Sample);
        EXPECT_EQ(blocked.Total(), c.Total);
    }
}

}  // namespace
}  // namespace clipora
