// The one door to the output volume, with questions whose calls the test holds and lets go: what
// counts as a place that hangs (a call blocked in the kernel for the limit, never one that computes
// or waits for a processor, nor an answer merely slow to be delivered), what a caller that gave up
// is spared, and what is undone for it.
#include "volumedoor/VolumeDoor.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace clipora {
namespace {

using namespace std::chrono_literals;

// A call that returns once the test lets it go, as a stalled stick's does once it answers again.
class Hold {
public:
    Hold() : Released(Gate.get_future().share()) {}
    ~Hold() { Release(); }
    void Release()
    {
        if (!std::exchange(Done, true))
            Gate.set_value();
    }
    // Waits, on the worker, until released; says that it was entered.
    void Wait()
    {
        Entered = true;
        Released.wait();
    }
    std::atomic<bool> Entered{false};

private:
    std::promise<void> Gate;
    std::shared_future<void> Released;
    bool Done = false;
};

// What the workers did, in order.
class Record {
public:
    void Add(const QString& what)
    {
        const std::lock_guard<std::mutex> held(Lock);
        Done << what;
    }
    QStringList Items() const
    {
        const std::lock_guard<std::mutex> held(Lock);
        return Done;
    }

private:
    mutable std::mutex Lock;
    QStringList Done;
};

template <typename Result>
struct Heard {
    std::optional<VolumeAnswer<Result>> Answer;
    bool Came() const { return Answer.has_value(); }
};

TEST(VolumeDoorTest, AQuestionGetsItsValueOrTheFailureItThrew)
{
    VolumeDoor volume;
    Heard<int> value;
    Heard<int> failure;
    const VolumeTicket first =
        volume.Ask<int>("/place", 1s, [] { return 42; }, [&](const VolumeAnswer<int>& a) { value.Answer = a; });
    const VolumeTicket second = volume.Ask<int>(
        "/place", 1s, []() -> int { throw std::runtime_error("no such file"); },
        [&](const VolumeAnswer<int>& a) { failure.Answer = a; });
    ASSERT_TRUE(test::RunUntil([&] { return value.Came() && failure.Came(); }));
    EXPECT_EQ(value.Answer->Value, 42);
    EXPECT_FALSE(value.Answer->Stalled());
    EXPECT_FALSE(failure.Answer->Value);
    EXPECT_TRUE(failure.Answer->Failure);
}

// A place whose call hangs: that question and the one queued behind it on the same place are given
// up once the call has been blocked for the limit; another place answers meanwhile; and once the hung call
// returns, the chores of the place are done after it, in order.
TEST(VolumeDoorTest, APlaceThatHangsInACallIsGivenUpAndItsChoresAreDoneOnceItAnswers)
{
    VolumeDoor volume;
    Hold stick;
    Heard<int> hung;
    Heard<int> behind;
    Heard<int> elsewhere;
    std::atomic<bool> behindRan{false};
    const VolumeTicket a = volume.Ask<int>(
        "/stick", 200ms, [&] { stick.Wait(); return 1; }, [&](const VolumeAnswer<int>& x) { hung.Answer = x; });
    const VolumeTicket b = volume.Ask<int>(
        "/stick", 200ms, [&] { behindRan = true; return 2; }, [&](const VolumeAnswer<int>& x) { behind.Answer = x; });
    const VolumeTicket c = volume.Ask<int>("/disk", 200ms, [] { return 3; },
                                           [&](const VolumeAnswer<int>& x) { elsewhere.Answer = x; });
    QStringList done;
    volume.Do("/stick", [&done] { done << "first chore"; });
    volume.Do("/stick", [&done] { done << "second chore"; });

    ASSERT_TRUE(test::RunUntil([&] { return elsewhere.Came(); }));
    EXPECT_EQ(elsewhere.Answer->Value, 3);
    ASSERT_TRUE(test::RunUntil([&] { return hung.Came() && behind.Came(); }, 5000));
    EXPECT_TRUE(hung.Answer->Stalled());
    EXPECT_TRUE(behind.Answer->Stalled());
    EXPECT_TRUE(done.isEmpty());
    EXPECT_FALSE(volume.Settle(0ms)) << "a place that hangs has settled";

    stick.Release();
    ASSERT_TRUE(volume.Settle(10s));
    EXPECT_FALSE(behindRan) << "a question given up before it began was asked all the same";
    EXPECT_EQ(done, (QStringList{"first chore", "second chore"}));
    // A late answer is nobody's: the given-up callers hear nothing more.
    test::RunFor(50);
    EXPECT_TRUE(hung.Answer->Stalled());
}

// A busy machine is not a stalled volume: questions that each take most of the limit, one after
// another on one place, have all waited far past it since they were asked, and all are answered.
TEST(VolumeDoorTest, QuestionsSlowToBeAskedAreAnsweredAsLongAsNoCallHangs)
{
    VolumeDoor volume;
    constexpr int Questions = 4;
    int answered = 0;
    int stalled = 0;
    std::vector<VolumeTicket> tickets;
    for (int i = 0; i < Questions; ++i) {
        tickets.push_back(volume.Ask<int>(
            "/slow", 300ms,
            [i] {
                QThread::msleep(150);
                return i;
            },
            [&](const VolumeAnswer<int>& x) { ++(x.Stalled() ? stalled : answered); }));
    }
    ASSERT_TRUE(test::RunUntil([&] { return answered + stalled == Questions; }, 10000));
    EXPECT_EQ(answered, Questions);
    EXPECT_EQ(stalled, 0);
}

// Threads that keep one processor busy until they go, beside which a call at the lowest priority on
// that processor is starved, as the tests are at the lowest priority beside a busy build.
class BusyProcessor {
public:
    explicit BusyProcessor(int threads) : Processor(LastAllowedProcessor())
    {
        for (int i = 0; i < threads; ++i) {
            Threads.emplace_back([this] {
                PinTo(Processor);
                while (!Stop.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~BusyProcessor()
    {
        Stop = true;
        for (std::thread& thread : Threads)
            thread.join();
    }
    BusyProcessor(const BusyProcessor&) = delete;
    BusyProcessor& operator=(const BusyProcessor&) = delete;

    // Moves the calling thread onto the busy processor at the lowest priority.
    void Starve() const
    {
        PinTo(Processor);
        ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19), 0);
    }

private:
    static int LastAllowedProcessor()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return 0;
        int last = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed))
                last = cpu;
        }
        return last;
    }
    static void PinTo(int processor)
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        ::sched_setaffinity(0, sizeof one, &one);
    }

    const int Processor;
    std::atomic<bool> Stop{false};
    std::vector<std::thread> Threads;
};

// A starved machine is not a stalled volume: a call that computes, or that waits for a processor
// beside busy ones, stays runnable however long it takes, and is answered. The call goes on until
// the door's watcher has had every look it was due within ten limits of the call's start.
TEST(VolumeDoorTest, ACallThatComputesOrWaitsForAProcessorIsNotGivenUp)
{
    struct RunnableCase {
        const char* Case;
        int BusyThreads;
    };
    for (const RunnableCase& c : {RunnableCase{"a call that computes", 0},
                                  RunnableCase{"a call starved beside busy threads", 2}}) {
        SCOPED_TRACE(c.Case);
        constexpr auto Limit = 100ms;
        const BusyProcessor busy(c.BusyThreads);
        VolumeDoor volume;
        std::atomic<bool> started{false};
        std::atomic<bool> watched{false};
        Heard<int> heard;
        const VolumeTicket ticket = volume.Ask<int>(
            "/busy", Limit,
            [&] {
                if (c.BusyThreads > 0)
                    busy.Starve();
                started = true;
                while (!watched.load(std::memory_order_relaxed)) {
                }
                return 5;
            },
            [&](const VolumeAnswer<int>& x) { heard.Answer = x; });
        ASSERT_TRUE(test::RunUntil([&] { return started.load(); }));
        // Timers fire in the order they are due: the watcher's looks, one a tenth of the limit
        // apart, all come before this one.
        const QObject watching;
        QTimer::singleShot(10 * Limit, &watching, [&] { watched = true; });
        ASSERT_TRUE(test::RunUntil([&] { return heard.Came(); }));
        watched = true;
        EXPECT_EQ(heard.Answer->Value, 5) << "a runnable call was given up";
        ASSERT_TRUE(volume.Settle(10s));
    }
}

// A call blocked in the kernel (as one on a stick whose reader has stopped is), or one that waits in
// naps for what does not come, is given up once it has been blocked for the limit, and the place's
// chores wait until it returns.
TEST(VolumeDoorTest, ACallBlockedInTheKernelIsGivenUp)
{
    struct BlockedCase {
        const char* Case;
        std::function<void()> Block;
        std::function<void()> Release;
    };
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    std::mutex lock;
    std::condition_variable signal;
    bool signalled = false;
    std::atomic<bool> come{false};
    const std::vector<BlockedCase> cases = {
        {"reads a pipe nobody writes",
         [&] {
             char byte = 0;
             ASSERT_EQ(::read(pipeEnds[0], &byte, 1), 1);
         },
         [&] { ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1); }},
        {"waits on a condition nobody signals",
         [&] {
             std::unique_lock<std::mutex> held(lock);
             signal.wait(held, [&] { return signalled; });
         },
         [&] {
             {
                 const std::lock_guard<std::mutex> held(lock);
                 signalled = true;
             }
             signal.notify_all();
         }},
        {"looks again every few milliseconds",
         [&] {
             while (!come)
                 std::this_thread::sleep_for(2ms);
         },
         [&] { come = true; }},
    };
    for (const BlockedCase& c : cases) {
        SCOPED_TRACE(c.Case);
        VolumeDoor volume;
        Heard<int> heard;
        std::atomic<bool> choreDone{false};
        const VolumeTicket ticket = volume.Ask<int>(
            "/blocked", 100ms, [&] { c.Block(); return 1; }, [&](const VolumeAnswer<int>& x) { heard.Answer = x; });
        volume.Do("/blocked", [&] { choreDone = true; });
        ASSERT_TRUE(test::RunUntil([&] { return heard.Came(); }));
        EXPECT_TRUE(heard.Answer->Stalled());
        EXPECT_FALSE(choreDone);
        c.Release();
        ASSERT_TRUE(volume.Settle(10s));
        EXPECT_TRUE(choreDone);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// One folder spelt in two ways is one place: a chore queued on one spelling while a question on the
// other still runs waits for it, as one on the same spelling does.
TEST(VolumeDoorTest, AFolderSpeltTwoWaysIsOnePlace)
{
    struct SpellingCase {
        const char* Case;
        QString Asked;
        QString Chore;
        PlaceFolding Fold;
    };
    const std::vector<SpellingCase> cases = {
        {"a trailing slash", "/x", "/x/", {}},
        {"a dot", "/x", "/x/./", {}},
        {"a doubled slash", "/x/y", "/x//y", {}},
        {"a way back", "/x", "/y/../x", {}},
        {"relative to the current folder", QDir::currentPath() + "/x", "x", {}},
        {"a volume's own folding of its names", "/Stick/VIDEO/", "/stick/Video",
         [](const QString& path) { return path.toLower(); }},
    };
    for (const SpellingCase& c : cases) {
        SCOPED_TRACE(c.Case);
        VolumeDoor volume(c.Fold);
        Hold question;
        Record order;
        const VolumeTicket ticket = volume.Ask<int>(
            c.Asked, 10s,
            [&] {
                question.Wait();
                order.Add("question");
                return 1;
            },
            [](const VolumeAnswer<int>&) {});
        ASSERT_TRUE(test::RunUntil([&] { return question.Entered.load(); }));
        volume.Do(c.Chore, [&] { order.Add("chore"); });
        EXPECT_EQ(volume.LaneCount(), 1u);
        question.Release();
        ASSERT_TRUE(volume.Settle(10s));
        EXPECT_EQ(order.Items(), (QStringList{"question", "chore"}));
    }
}

// Places with nothing left to do are let go, so asking about one folder after another keeps no more
// than the places with work; and a place with work is kept however many others go meanwhile.
TEST(VolumeDoorTest, PlacesWithNothingLeftToDoAreLetGo)
{
    VolumeDoor volume;
    Hold busy;
    Record order;
    const VolumeTicket busyTicket = volume.Ask<int>(
        "/busy", 10s,
        [&] {
            busy.Wait();
            order.Add("question");
            return 0;
        },
        [](const VolumeAnswer<int>&) {});
    ASSERT_TRUE(test::RunUntil([&] { return busy.Entered.load(); }));

    constexpr int Places = 50;
    int answered = 0;
    std::vector<VolumeTicket> tickets;
    for (int i = 0; i < Places; ++i) {
        tickets.push_back(volume.Ask<int>(
            QStringLiteral("/place%1").arg(i), 10s, [i] { return i; },
            [&](const VolumeAnswer<int>& x) { answered += x.Value.has_value() ? 1 : 0; }));
    }
    ASSERT_TRUE(test::RunUntil([&] { return answered == Places; }));
    volume.Do("/busy/", [&] { order.Add("chore"); });
    busy.Release();
    ASSERT_TRUE(volume.Settle(10s));
    EXPECT_EQ(order.Items(), (QStringList{"question", "chore"}));

    // Every place is idle now: the next question keeps its own place only.
    const VolumeTicket last = volume.Ask<int>("/last", 10s, [] { return 1; }, [](const VolumeAnswer<int>&) {});
    EXPECT_EQ(volume.LaneCount(), 1u);
    ASSERT_TRUE(volume.Settle(10s));
}

// An answer that waited in the event queue while the window's thread was busy for longer than the
// limit is taken: the call itself answered in time.
TEST(VolumeDoorTest, AnAnswerThatWaitedInTheEventQueueIsTaken)
{
    VolumeDoor volume;
    Heard<int> heard;
    std::atomic<bool> called{false};
    const VolumeTicket ticket = volume.Ask<int>(
        "/place", 100ms, [&] { called = true; return 7; }, [&](const VolumeAnswer<int>& x) { heard.Answer = x; });
    // Busy without turning the event loop, long past the limit.
    while (!called)
        QThread::msleep(1);
    QThread::msleep(400);
    ASSERT_TRUE(test::RunUntil([&] { return heard.Came(); }));
    EXPECT_EQ(heard.Answer->Value, 7);
}

// What a question made after its caller gave up is undone on the worker, whether the caller gave up
// while it ran or before its answer was delivered; a caller that gave up hears nothing.
TEST(VolumeDoorTest, WhatAQuestionMadeAfterItsCallerGaveUpIsUndone)
{
    QTemporaryDir folder;
    VolumeDoor volume;
    const auto reserve = [](const QString& path) {
        return [path] {
            test::WriteTestFile(path);
            return path;
        };
    };
    const auto undo = [](const QString& path) { QFile::remove(path); };
    bool heard = false;

    // Given up while the call hangs, which makes the file once the place answers again.
    Hold stick;
    const QString late = folder.filePath("late.mp4");
    {
        const VolumeTicket ticket = volume.Ask<QString>(
            folder.path(), 10s, [&, make = reserve(late)] { stick.Wait(); return make(); },
            [&](const VolumeAnswer<QString>&) { heard = true; }, undo);
        ASSERT_TRUE(test::RunUntil([&] { return stick.Entered.load(); }));
    }
    stick.Release();
    ASSERT_TRUE(volume.Settle(10s));

    // Given up once answered, before the answer was delivered.
    const QString undelivered = folder.filePath("undelivered.mp4");
    {
        const VolumeTicket ticket = volume.Ask<QString>(
            folder.path(), 10s, reserve(undelivered), [&](const VolumeAnswer<QString>&) { heard = true; }, undo);
        ASSERT_TRUE(volume.Settle(10s));
        ASSERT_TRUE(QFile::exists(undelivered));
    }
    test::RunFor(50);
    ASSERT_TRUE(volume.Settle(10s));

    EXPECT_FALSE(QFile::exists(late)) << "the late reservation stayed";
    EXPECT_FALSE(QFile::exists(undelivered)) << "the undelivered reservation stayed";
    EXPECT_FALSE(heard) << "a caller that gave up heard an answer";
}

}  // namespace
}  // namespace clipora
