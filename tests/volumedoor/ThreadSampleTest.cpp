// What the kernel says of a thread: read from its status file, and asked of live threads that run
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

QByteArray StatusWith(const QByteArray& state, const QByteArray& switches)
{
    return "Name:\tvolumedoor_tests\nUmask:\t0022\nState:\t" + state + "\nTgid:\t4242\nPid:\t4250\n" + switches +
           "Cpus_allowed_list:\t0-15\n";
}

TEST(ThreadSampleTest, ReadsTheStateAndTheSwitchesOfAStatusFile)
{
    const QByteArray counts = "voluntary_ctxt_switches:\t12\nnonvoluntary_ctxt_switches:\t3\n";
    struct StatusCase {
        const char* Case;
        QByteArray Status;
        ThreadSample Sample;
    };
    const std::vector<StatusCase> cases = {
        {"running or waiting for a processor", StatusWith("R (running)", counts), {true, true, 15}},
        {"sleeping", StatusWith("S (sleeping)", counts), {true, false, 15}},
        {"waiting on a device, as on a stick that stopped", StatusWith("D (disk sleep)", counts), {true, false, 15}},
        {"stopped", StatusWith("t (tracing stop)", counts), {true, false, 15}},
        {"no switch counts", StatusWith("S (sleeping)", ""), {}},
        {"a count that is no number", StatusWith("S (sleeping)", "voluntary_ctxt_switches:\tmany\n"
                                                                  "nonvoluntary_ctxt_switches:\t3\n"), {}},
        {"no state", "voluntary_ctxt_switches:\t1\nnonvoluntary_ctxt_switches:\t3\n", {}},
        {"nothing", "", {}},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(ThreadSampleOf(c.Status), c.Sample);
    }
}

TEST(ThreadSampleTest, AThreadThatWaitsIsNotRunnableAndIsNotSwitchedWhileItWaits)
{
    const ThreadSample self = SampleThread(static_cast<int>(::gettid()));
    EXPECT_TRUE(self.Known);
    EXPECT_TRUE(self.Runnable) << "the thread asking is running";

    std::mutex lock;
    std::condition_variable signal;
    bool go = false;
    std::atomic<int> tid{0};
    std::thread waiter([&] {
        tid = static_cast<int>(::gettid());
        std::unique_lock<std::mutex> held(lock);
        signal.wait(held, [&] { return go; });
    });
    ThreadSample first;
    ASSERT_TRUE(test::RunUntil([&] {
        first = tid != 0 ? SampleThread(tid) : ThreadSample();
        return first.Known && !first.Runnable;
    }));
    const ThreadSample second = SampleThread(tid);
    EXPECT_EQ(second, first);
    {
        const std::lock_guard<std::mutex> held(lock);
        go = true;
    }
    signal.notify_all();
    waiter.join();
}

}  // namespace
}  // namespace clipora
