#include "process/ChildSpawn.h"
#include "support/ChildRuns.h"
#include "support/ProcessChecks.h"
#include "support/ScratchFolder.h"
#include "support/SignalAtFork.h"
#include "support/SubreaperScope.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace clipora {
namespace {

// Runs `check` in a program of its own (a child of the test, whose descriptors the check may close
// and take as it likes, as a program started with few of them finds them) and says whether it held.
// The answer comes back on a descriptor above any the check uses.
bool HoldsInAProgramOfItsOwn(const std::function<bool()>& check)
{
    int result[2];
    if (::pipe(result) != 0)
        return false;
    const pid_t program = ::fork();
    if (program < 0)
        return false;
    if (program == 0) {
        ::close(result[0]);
        const int keep = ::fcntl(result[1], F_DUPFD, 30);
        ::close(result[1]);
        const bool held = check();
        (void)!::write(keep, held ? "y" : "n", 1);
        ::_exit(0);
    }
    ::close(result[1]);
    char answer = 0;
    const bool read = ::read(result[0], &answer, 1) == 1;
    ::close(result[0]);
    return test::WaitForEnd(program) == 0 && read && answer == 'y';
}

TEST(ChildSpawn, AChildDiesWithTheProgramThatStartedItEvenWhenThatOneIsKilled)
{
    test::SubreaperScope subreaper;
    ASSERT_TRUE(subreaper.Made);
    test::ScratchFolder folder;
    const std::string plan = folder.File("long.plan");
    test::WriteTestFile(plan, "sleep 60000\n");
    const QStringList command = test::FakeCommand(plan);

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // Stands for the window's process: starts a converter, then waits to be killed.
        ::close(report[0]);
        const int devNull = ::open("/dev/null", O_RDWR);
        const pid_t child = SpawnChild(command, devNull, devNull, devNull);
        (void)!::write(report[1], &child, sizeof child);
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    pid_t child = -1;
    ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    ::close(report[0]);
    ASSERT_GT(child, 0);

    ::kill(program, SIGKILL);
    ASSERT_EQ(::waitpid(program, nullptr, 0), program);
    // The orphaned converter now belongs to this test process, which can see how it ended.
    const int status = test::WaitForEnd(child);
    ASSERT_NE(status, -1) << "the converter outlived the program that started it";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

TEST(ChildSpawn, StandardDescriptorsComeFromTheGivenOnesEvenWhenTheyAreLow)
{
    // A program started with its standard descriptors closed gets pipes as low as 0, 1 and 2.
    test::ScratchFolder folder;
    const std::string plan = folder.File("talk.plan");
    test::WriteTestFile(plan, "out to-stdout\nerr to-stderr\n");
    const QStringList command = test::FakeCommand(plan);

    EXPECT_TRUE(HoldsInAProgramOfItsOwn([&] {
        ::close(0);
        ::close(1);
        ::close(2);
        int out[2];
        int err[2];
        // Both pipes now take the lowest numbers: the read ends 0 and 2, the write ends 1 and 3.
        if (::pipe(out) != 0 || ::pipe(err) != 0)
            return false;
        const int in = ::open("/dev/null", O_RDONLY);
        const pid_t child = SpawnChild(command, in, out[1], err[1]);
        if (child < 0)
            return false;
        ::close(out[1]);
        ::close(err[1]);
        char text[64] = {};
        const ssize_t outCount = ::read(out[0], text, 32);
        const ssize_t errCount = ::read(err[0], text + 32, 32);
        int status = 0;
        ::waitpid(child, &status, 0);
        return outCount == 9 && errCount == 9 && std::string(text, 9) == "to-stdout" &&
               std::string(text + 32, 9) == "to-stderr" && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }));
}

TEST(ChildSpawn, AProgramThatCannotRunGivesMinusOneAndLeavesNoChild)
{
    test::ScratchFolder folder;
    const int devNull = ::open("/dev/null", O_RDWR);
    for (const std::string& program : {folder.File("missing"), folder.Path.string()}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(SpawnChild({QString::fromStdString(program)}, devNull, devNull, devNull), -1);
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a failed start left a child behind";
        EXPECT_EQ(errno, ECHILD);
    }
    EXPECT_EQ(SpawnChild({}, devNull, devNull, devNull), -1);
    ::close(devNull);
}

TEST(ChildSpawn, AnArgumentHoldingANulIsRefusedRatherThanCutShort)
{
    test::ScratchFolder folder;
    const std::string plan = folder.File("quiet.plan");
    test::WriteTestFile(plan, "exit 0\n");
    const int devNull = ::open("/dev/null", O_RDWR);
    // The program would get "/v/clip" and read another file than the one named.
    QStringList command = test::FakeCommand(plan, {QStringLiteral("-i"), QStringLiteral("/v/clip") + QChar(0) + ".mp4"});
    EXPECT_EQ(SpawnChild(command, devNull, devNull, devNull), -1);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a refused start left a child behind";
    command.last() = QStringLiteral("/v/clip.mp4");
    const pid_t child = SpawnChild(command, devNull, devNull, devNull);
    EXPECT_GT(child, 0);
    EXPECT_EQ(test::WaitForEnd(child), 0);
    ::close(devNull);
}

// The child's descriptor 3 is the one given, and a start that fails is still told when the pipe
// that tells it would have been the child's descriptor 3 (a program whose descriptor 3 is free).
TEST(ChildSpawn, DescriptorThreeComesFromTheGivenOneAndAFailedStartIsToldWhatever3WasBefore)
{
    test::ScratchFolder folder;
    const std::string missing = folder.File("missing");
    EXPECT_TRUE(HoldsInAProgramOfItsOwn([&] {
        int answers[2];
        if (::pipe(answers) != 0)
            return false;
        const int answerRead = ::fcntl(answers[0], F_DUPFD, 21);
        const int answerWrite = ::fcntl(answers[1], F_DUPFD, 22);
        const int null = ::fcntl(::open("/dev/null", O_RDWR), F_DUPFD, 23);
        for (int fd = 0; fd < 20; ++fd) {
            if (fd != 1 && fd != 2)
                ::close(fd);
        }
        // The pipe that tells of a failed start is made first and takes 0 and 3.
        const pid_t failed = SpawnChild({QString::fromStdString(missing)}, null, null, null, QString(), answerWrite);
        const pid_t child = SpawnChild({"/bin/sh", "-c", "printf three >&3"}, null, null, null, QString(), answerWrite);
        ::close(answerWrite);
        char text[16] = {};
        const ssize_t count = child > 0 ? ::read(answerRead, text, sizeof text) : -1;
        int status = 0;
        if (child > 0)
            ::waitpid(child, &status, 0);
        return failed == -1 && count == 5 && std::string(text, 5) == "three" && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }));
}

struct PathEntriesCase {
    const char* Name;
    QString Given;
    QString Kept;
};

void PrintTo(const PathEntriesCase& c, std::ostream* out)
{
    *out << c.Name;
}

class AbsoluteSearchPathTest : public ::testing::TestWithParam<PathEntriesCase> {};

// An empty entry means the current folder as much as "." does.
TEST_P(AbsoluteSearchPathTest, KeepsOnlyTheAbsoluteEntriesInOrder)
{
    EXPECT_EQ(AbsoluteSearchPath(GetParam().Given), GetParam().Kept);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AbsoluteSearchPathTest,
    ::testing::Values(PathEntriesCase{"Empty", "", ""},
                      PathEntriesCase{"AllAbsolute", "/usr/local/bin:/usr/bin:/bin", "/usr/local/bin:/usr/bin:/bin"},
                      PathEntriesCase{"LeadingEmptyEntry", ":/usr/bin", "/usr/bin"},
                      PathEntriesCase{"TrailingEmptyEntry", "/usr/bin:", "/usr/bin"},
                      PathEntriesCase{"EmptyEntryInside", "/usr/bin::/bin", "/usr/bin:/bin"},
                      PathEntriesCase{"Dot", ".:/usr/bin", "/usr/bin"},
                      PathEntriesCase{"RelativeFolders", "bin:/usr/bin:../tools:./x", "/usr/bin"},
                      PathEntriesCase{"NothingAbsolute", ".::bin", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

struct ChildPathCase {
    const char* Name;
    QString Ours;
    QString Childs;   // empty: the system's default path
};

void PrintTo(const ChildPathCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ChildSearchPathTest : public ::testing::TestWithParam<ChildPathCase> {};

// An empty PATH would make an execvp-style lookup of the child search its working folder alone.
TEST_P(ChildSearchPathTest, GivesTheAbsoluteEntriesOrTheSystemsDefaultPathWhenThereAreNone)
{
    const QString expected = GetParam().Childs.isEmpty() ? test::SystemDefaultPath() : GetParam().Childs;
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(ChildSearchPath(GetParam().Ours), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ChildSearchPathTest,
    ::testing::Values(ChildPathCase{"Empty", "", ""},
                      ChildPathCase{"OnlyRelativeEntries", ".:bin", ""},
                      ChildPathCase{"OnlyEmptyEntries", "::", ""},
                      ChildPathCase{"RelativeAndEmptyEntries", "./tools::../bin:", ""},
                      ChildPathCase{"AbsoluteEntriesKept", "/opt/tools:/usr/bin", "/opt/tools:/usr/bin"},
                      ChildPathCase{"OneAbsoluteAmongRelativeOnes", ".:bin:/usr/local/bin:", "/usr/local/bin"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ChildSearchPath, TheSystemsDefaultPathHoldsOnlyAbsoluteFolders)
{
    const QString fallback = ChildSearchPath(QString());
    ASSERT_FALSE(fallback.isEmpty());
    EXPECT_EQ(AbsoluteSearchPath(fallback), fallback);
}

// Where a signal handler of the program ran: in the program itself, or in another process (a
// child between fork and exec, which still has the program's handlers and descriptors).
struct HandlerRuns {
    pid_t Program = 0;
    std::atomic<int> InProgram{0};
    std::atomic<int> Elsewhere{0};
};

// On a page shared with every child, so that a run in a child counts here too.
HandlerRuns* Runs = nullptr;

void CountRun(int)
{
    if (::getpid() == Runs->Program)
        ++Runs->InProgram;
    else
        ++Runs->Elsewhere;
}

// The program's handler for `signal`, as the window's quit handler is installed, for as long as it
// lives; the signal's earlier handling comes back afterwards.
class CountingHandler {
public:
    explicit CountingHandler(int signal) : Signal(signal)
    {
        void* page = ::mmap(nullptr, sizeof(HandlerRuns), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED)
            return;
        Runs = new (page) HandlerRuns;
        Runs->Program = ::getpid();
        struct sigaction action {};
        action.sa_handler = CountRun;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        Installed = ::sigaction(Signal, &action, &Old) == 0;
    }
    ~CountingHandler()
    {
        if (Installed)
            ::sigaction(Signal, &Old, nullptr);
        if (Runs)
            ::munmap(Runs, sizeof(HandlerRuns));
        Runs = nullptr;
    }
    CountingHandler(const CountingHandler&) = delete;
    CountingHandler& operator=(const CountingHandler&) = delete;

    bool Installed = false;

private:
    int Signal;
    struct sigaction Old {};
};

std::vector<int> BlockedSignals()
{
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    std::vector<int> blocked;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&mask, signal) == 1)
            blocked.push_back(signal);
    }
    return blocked;
}

class SignalAroundTheFork : public ::testing::TestWithParam<int> {};

// The window's quit handler writes into a socket of the window: run in a child between fork and
// exec, it would end the window as if the signal had been meant for it.
TEST_P(SignalAroundTheFork, RunsTheProgramsHandlerOnlyInTheProgramAndTheChildTakesItsDefaultAction)
{
    const int signal = GetParam();
    CountingHandler handler(signal);
    ASSERT_TRUE(handler.Installed);
    // A mask of the caller's own, which it must find again after the start.
    sigset_t callersMask;
    sigemptyset(&callersMask);
    sigaddset(&callersMask, SIGUSR2);
    sigset_t oldMask;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &callersMask, &oldMask), 0);
    const std::vector<int> maskBefore = BlockedSignals();

    test::ScratchFolder folder;
    const std::string plan = folder.File("quick.plan");
    test::WriteTestFile(plan, "exit 0\n");
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t child = -1;
    {
        test::SignalAtFork raising(signal);
        child = SpawnChild(test::FakeCommand(plan), devNull, devNull, devNull);
    }
    ::close(devNull);
    const std::vector<int> maskAfter = BlockedSignals();
    const int inProgram = Runs->InProgram.load();
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ASSERT_GT(child, 0);
    const int status = test::WaitForEnd(child);

    EXPECT_EQ(Runs->Elsewhere.load(), 0) << "the program's handler ran in the child";
    // The signal did reach the child: once its handling was the default one, it ended the child
    // before the tool could run.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
    // The program's own signal is neither lost nor left waiting behind a mask.
    EXPECT_EQ(inProgram, 1);
    EXPECT_EQ(maskAfter, maskBefore);
}

INSTANTIATE_TEST_SUITE_P(QuitSignals, SignalAroundTheFork, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace clipora
