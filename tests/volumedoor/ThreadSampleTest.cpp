// What the kernel says of a thread: read from its stat line, and asked of live threads that run
// and that wait.
#include "volumedoor/ThreadSample.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace clipora {
namespace {

// Checks the two flags of a sample, first on fixed stat lines and then on live threads. In the
// cases, a state of R sets both flags, S, D and t set only the first, and a line without a name in
// parentheses or a state gives the default sample.
TEST(ThreadSampleTest, ReadsTheStateOfAStatLine)
{
    struct StatCase {
        const char* Case;
        QByteArray Stat;
        ThreadSample Sample;
    };
    // In the case named (a) R (b), stopping at the first closing parenthesis would read R and call
    // a sleeping thread runnable.
    const QByteArray rest = " 4242 4242 0 -1 4194368 1063 0 0 0 12 3 0 0 20 0 17 0\n";
    const std::vector<StatCase> cases = {
        {"running or waiting for a processor", "4250 (volumedoor_tests) R" + rest, {true, true}},
        {"sleeping", "4250 (volumedoor_tests) S" + rest, {true, false}},
        {"waiting on a device, as on a stick that stopped", "4250 (volumedoor_tests) D" + rest, {true, false}},
        {"stopped", "4250 (volumedoor_tests) t" + rest, {true, false}},
        {"a command name holding blanks and parentheses", "4250 (a) R (b) S" + rest, {true, false}},
        {"no state after the name", "4250 (volumedoor_tests)", {}},
        {"no name", "4250 volumedoor_tests R" + rest, {}},
        {"nothing", "", {}},
    };
    for (const StatCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(ThreadSampleOf(c.Stat), c.Sample);
    }
}

TEST(ThreadSampleTest, AThreadThatWaitsIsNotRunnableAndOneThatAsksIs)
{
    const ThreadSample self = SampleThread(static_cast<int>(::gettid()));
    EXPECT_EQ(self, (ThreadSample{true, true})) << "the thread asking is running";

    std::mutex lock;
    std::condition_variable signal;
    bool go = false;
    // Zero means that the waiter has not yet published its id.
    std::atomic<int> tid{0};
    std::thread waiter([&] {
        tid = static_cast<int>(::gettid());
        std::unique_lock<std::mutex> held(lock);
        signal.wait(held, [&] { return go; });
    });
    // Polled, because the id is published before the thread blocks. A fatal assertion here would
    // return with the thread still joinable, which ends the process.
    EXPECT_TRUE(test::RunUntil([&] { return tid != 0 && SampleThread(tid) == ThreadSample{true, false}; }));
    {
        // Changing the flag under the mutex keeps it from falling between the waiter's check and
        // its sleep, where the notification would be lost and the join would hang.
        const std::lock_guard<std::mutex> held(lock);
        go = true;
    }
    signal.notify_all();
    waiter.join();
}

}  // namespace
}  // namespace clipora
