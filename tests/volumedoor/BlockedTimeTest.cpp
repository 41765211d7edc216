// The time a call spends blocked, from samples of its thread's state: the stretches it was found
// blocked at both ends add up, and none it was found runnable at.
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

const ThreadSample Blocked{true, false};
const ThreadSample Runnable{true, true};
const ThreadSample Unknown{};

TEST(BlockedTimeTest, AddsTheStretchesTheThreadWasFoundBlockedAtBothEnds)
{
    struct BlockedCase {
        const char* Case;
        std::vector<TimedSample> Samples;
        std::chrono::milliseconds Total;
    };
    const std::vector<BlockedCase> cases = {
        {"blocked throughout", {{0ms, Blocked}, {10ms, Blocked}, {30ms, Blocked}}, 30ms},
        {"runnable at one end of each stretch", {{0ms, Runnable}, {10ms, Blocked}, {20ms, Runnable}}, 0ms},
        {"always runnable, as a call that computes or is starved",
         {{0ms, Runnable}, {100ms, Runnable}, {200ms, Runnable}}, 0ms},
        {"from the first sample that finds it blocked",
         {{0ms, Runnable}, {10ms, Blocked}, {20ms, Blocked}, {50ms, Blocked}}, 40ms},
        {"blocked spells with a sample awake between add up",
         {{0ms, Blocked}, {10ms, Blocked}, {20ms, Runnable}, {30ms, Blocked}, {45ms, Blocked}}, 25ms},
        {"a kernel that does not tell counts the time", {{0ms, Unknown}, {10ms, Unknown}, {25ms, Unknown}}, 25ms},
        {"an unknown sample beside a runnable one", {{0ms, Unknown}, {10ms, Runnable}, {20ms, Unknown}}, 0ms},
        {"a sample no later than the last is left out",
         {{0ms, Blocked}, {10ms, Blocked}, {5ms, Runnable}, {10ms, Runnable}, {20ms, Blocked}}, 20ms},
        {"one sample is no stretch", {{0ms, Blocked}}, 0ms},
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
