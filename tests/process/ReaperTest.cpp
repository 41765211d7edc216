// The program's one reaper: every killed child handed to it is collected, one that is slow to die
// holds up no other, no thread is made per child, and a child it was not handed is left alone.
#include "process/ChildProcess.h"
#include "process/Reaper.h"
#include "support/ChildRuns.h"
#include "support/ProcessCallLog.h"
#include "support/ProcessChecks.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace clipora {
namespace {

// The threads of this process.
int ThreadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

// The state letter /proc gives for `pid` ('Z' for a process that has ended and waits to be
// collected); '?' when there is no such process.
char StateOf(pid_t pid)
{
    const std::string stat = test::ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() ? stat[nameEnd + 2] : '?';
}

// A process of the test's own that traces the given children (PTRACE_SEIZE). A traced child that
// has died is out of its parent's reach until its tracer lets go, as a child stuck in a stalled
// file system stays unreaped however it is killed; Release ends the tracer, and the dead children
// are their parent's to collect again.
class TracerHold {
public:
    explicit TracerHold(const std::vector<pid_t>& children)
    {
        int ready[2];
        int release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) {
            Why = "no pipe";
            return;
        }
        Tracer = ::fork();
        if (Tracer == 0) {
            // Only what is safe after a fork of a program with threads. It goes with the test.
            ::close(ready[0]);
            ::close(release[1]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            int error = 0;
            for (const pid_t child : children) {
                if (::ptrace(PTRACE_SEIZE, child, nullptr, nullptr) != 0) {
                    error = errno;
                    break;
                }
            }
            (void)!::write(ready[1], &error, sizeof error);
            char byte;
            while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        Release = release[1];
        int error = -1;
        const bool answered = ::read(ready[0], &error, sizeof error) == static_cast<ssize_t>(sizeof error);
        ::close(ready[0]);
        if (Tracer < 0)
            Why = std::string("fork failed: ") + std::strerror(errno);
        else if (!answered)
            Why = "the tracer ended before it answered";
        else if (error != 0)
            Why = std::string("the children cannot be traced here: ") + std::strerror(error);
        Holding = Why.empty();
    }
    ~TracerHold() { LetGo(); }
    TracerHold(const TracerHold&) = delete;
    TracerHold& operator=(const TracerHold&) = delete;

    void LetGo()
    {
        if (Release >= 0)
            ::close(Release);
        Release = -1;
        if (Tracer > 0)
            test::WaitForEnd(Tracer);
        Tracer = -1;
    }

    bool Holding = false;
    std::string Why;

private:
    pid_t Tracer = -1;
    int Release = -1;
};

// Records of the fake converter waiting for a file that never comes, each with a pidfd of the
// test's own to tell when its child has been collected.
class ReaperTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Records.clear();
        EXPECT_TRUE(test::WaitUntil([] { return test::ChildrenOfThisProcess().isEmpty(); }))
            << "a child of the test was never collected";
        for (const int watch : Watches)
            ::close(watch);
    }

    void StartChildren(int count)
    {
        test::WriteTestFile(folder.File("converter.plan"), "wait-file " + folder.File("never") + "\n");
        for (int i = 0; i < count; ++i) {
            Records.push_back(std::make_unique<ChildProcess>());
            ASSERT_TRUE(
                Records.back()->Start(test::FakeCommand(folder.File("converter.plan")), test::ConverterOptions()));
            Pids.push_back(Records.back()->ProcessId());
            Watches.push_back(test::OpenPidFd(Pids.back()));
            ASSERT_GE(Watches.back(), 0);
        }
    }

    // Kills the child of record `i` the way the job does. Its own look right after the signal is
    // answered "still running", as for a child the system has not ended yet, so the child is
    // handed to the reaper however fast the system is.
    void KillSlowly(std::size_t i)
    {
        test::ProcessCallLog log;
        log.AnswerStillRunningOnce(Pids[i]);
        Records[i]->Kill(1);
    }

    bool AllCollected(std::size_t from, std::size_t to) const
    {
        for (std::size_t i = from; i < to; ++i) {
            if (!test::Collected(Watches[i]))
                return false;
        }
        return true;
    }

    test::ScratchFolder folder;
    std::vector<std::unique_ptr<ChildProcess>> Records;
    std::vector<pid_t> Pids;
    std::vector<int> Watches;
};

TEST_F(ReaperTest, EveryKilledChildIsCollectedAndNoThreadIsMadePerChild)
{
    constexpr int Count = 6;
    StartChildren(Count);
    // Held, so that none of them can be collected until the test says: a thread made per child
    // would still be there to count.
    TracerHold hold(Pids);
    if (!hold.Holding)
        GTEST_SKIP() << hold.Why;
    const int threadsBefore = ThreadCount();

    for (std::size_t i = 0; i < Pids.size(); ++i)
        Records[i]->Kill(9);
    for (std::size_t i = 0; i < Pids.size(); ++i) {
        SCOPED_TRACE(Pids[i]);
        ASSERT_TRUE(test::WaitUntil([&] { return StateOf(Pids[i]) == 'Z'; })) << "the killed child did not die";
        EXPECT_FALSE(test::Collected(Watches[i])) << "the tracer did not hold the dead child";
        EXPECT_EQ(Records[i]->ExitCode(), 9);
    }
    EXPECT_LE(ThreadCount(), threadsBefore + 1) << "threads were made per killed child";

    hold.LetGo();
    EXPECT_TRUE(test::WaitUntil([&] { return AllCollected(0, Pids.size()); })) << "a killed child was never collected";
}

TEST_F(ReaperTest, AChildThatIsSlowToBeCollectedHoldsUpNoOther)
{
    StartChildren(4);
    // The first is killed first and stays out of reach; a reaper that waited for it would never
    // get to the others.
    TracerHold hold({Pids[0]});
    if (!hold.Holding)
        GTEST_SKIP() << hold.Why;
    for (std::size_t i = 0; i < Pids.size(); ++i)
        KillSlowly(i);

    EXPECT_TRUE(test::WaitUntil([&] { return AllCollected(1, Pids.size()); }))
        << "the children killed after the slow one were not collected";
    EXPECT_TRUE(test::WaitUntil([&] { return StateOf(Pids[0]) == 'Z'; })) << "the slow child did not die";
    EXPECT_FALSE(test::Collected(Watches[0])) << "the tracer did not hold the dead child";

    hold.LetGo();
    EXPECT_TRUE(test::WaitUntil([&] { return test::Collected(Watches[0]); })) << "the slow child was never collected";
}

TEST_F(ReaperTest, AChildThatWasNotHandedOverIsLeftToItsOwner)
{
    // Another part of the program's own child, ended and waiting for that part to collect it.
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0)
        ::_exit(5);
    const int otherWatch = test::OpenPidFd(other);
    ASSERT_GE(otherWatch, 0);
    ASSERT_TRUE(test::WaitUntil([&] { return StateOf(other) == 'Z'; }));

    // Two children handed over and collected after it had ended: the reaper looked twice while it
    // was there to be taken.
    StartChildren(2);
    KillSlowly(0);
    ASSERT_TRUE(test::WaitUntil([&] { return AllCollected(0, 1); }));
    KillSlowly(1);
    ASSERT_TRUE(test::WaitUntil([&] { return AllCollected(1, 2); }));

    int status = 0;
    EXPECT_EQ(::waitpid(other, &status, WNOHANG), other) << "the reaper collected a child it was not handed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
    ::close(otherWatch);
}

TEST(Reaper, AChildHandedOverDirectlyIsCollected)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;)
            ::pause();
    }
    const int watch = test::OpenPidFd(child);
    ASSERT_GE(watch, 0);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ReapInBackground(child);
    EXPECT_TRUE(test::WaitUntil([&] { return test::Collected(watch); }));
    ::close(watch);
}

}  // namespace
}  // namespace clipora
