// The one child runner: how a child is started (its descriptors, arguments, folder and PATH), how
// its end is seen without waiting, and the rule that a reaped child's number is never signalled.
#include "process/ChildProcess.h"
#include "process/PipeReader.h"
#include "support/ChildRuns.h"
#include "support/LeftoverCases.h"
#include "support/OpenDescriptors.h"
#include "support/OwnedFd.h"
#include "support/ProcessCallLog.h"
#include "support/ProcessChecks.h"
#include "support/ScratchFolder.h"
#include "support/SubreaperScope.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace clipora {
namespace {

// Everything on `stream` until its end; what came before a deadline if it never ends.
QByteArray ReadToEnd(ChildProcess& child, int stream)
{
    QByteArray all;
    test::WaitUntil([&] {
        all += child.Read(stream);
        return child.AtEnd(stream);
    });
    return all;
}

// Whether the child behind `pidfd` has exited; it is left unreaped.
bool HasExited(int pidfd)
{
    siginfo_t info{};
    return ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// What a check run in a process of its own says when it cannot be made there; the test skips.
const std::string CannotBeMade = "cannot be made here: ";

// Runs `body` in a process of its own, made by fork, so that what it does to its process (a seccomp
// filter, namespaces of its own) stays there, and gives what `body` answered: empty when everything
// was as it should be, else what was not. Only what is safe in a forked copy of a program with
// threads runs there; the test's assertions stay in the test's own process.
std::string InProcessOfItsOwn(const std::function<std::string()>& body)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return "no pipe for the answer";
    const pid_t helper = ::fork();
    if (helper < 0)
        return std::string("fork failed: ") + std::strerror(errno);
    if (helper == 0) {
        ::close(report[0]);
        // The full stop tells an answer from a process that ended before it gave one.
        const std::string answer = body() + ".";
        for (std::size_t done = 0; done < answer.size();) {
            const ssize_t count = ::write(report[1], answer.data() + done, answer.size() - done);
            if (count <= 0 && errno != EINTR)
                break;
            done += count > 0 ? static_cast<std::size_t>(count) : 0;
        }
        ::_exit(0);
    }
    ::close(report[1]);
    std::string answer;
    char bytes[256];
    for (ssize_t count; (count = ::read(report[0], bytes, sizeof bytes)) != 0;) {
        if (count > 0)
            answer.append(bytes, static_cast<std::size_t>(count));
        else if (errno != EINTR)
            break;
    }
    ::close(report[0]);
    const int status = test::WaitForEnd(helper);
    if (answer.empty() || answer.back() != '.')
        return "the process of the check ended without an answer, with status " + std::to_string(status);
    answer.pop_back();
    return answer;
}

// Where in `calls` the first kill of `target` with `signal` is, or -1.
long KillAt(const std::vector<test::ProcessCall>& calls, long target, int signal)
{
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].What == test::ProcessCall::Kind::Kill && calls[i].Target == target && calls[i].Detail == signal)
            return static_cast<long>(i);
    }
    return -1;
}

// Where in `calls` the waitpid that collected `pid` is, or -1.
long ReapAt(const std::vector<test::ProcessCall>& calls, pid_t pid)
{
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].What == test::ProcessCall::Kind::WaitPid && calls[i].Target == pid && calls[i].Answer == pid)
            return static_cast<long>(i);
    }
    return -1;
}

// Runs the fake converter (or a given command) in a record of the test's own. A child still there
// at the end goes with its record, and the test waits until it has been collected: a child of one
// test still there in the next would be taken for that one's.
class ChildProcessTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Child.reset();
        EXPECT_TRUE(test::WaitUntil(test::NoChildLeft)) << "a child of the test was never collected";
    }

    bool Spawn(const std::string& plan, const QStringList& arguments = {},
               const ChildOptions& options = test::ConverterOptions())
    {
        const std::string planPath = folder.File("converter.plan");
        test::WriteTestFile(planPath, plan);
        return Child->Start(test::FakeCommand(planPath, arguments), options);
    }

    // Everything the child wrote (less than a chunk), read once the child has ended.
    QString OutputAfterExit()
    {
        EXPECT_EQ(test::WaitForExit(*Child), 0);
        return ReadPipeChunks(Child->StreamFd(0), 1024).Text;
    }

    test::ScratchFolder folder;
    std::unique_ptr<ChildProcess> Child = std::make_unique<ChildProcess>();
};

// --- Descriptors -----------------------------------------------------------------------------

struct EndsCase {
    const char* Name;
    bool Merged;
    bool InputNeverEnds;
    int ReadEnds;    // output pipes held here
    int WriteEnds;   // input pipes held here
};

void PrintTo(const EndsCase& c, std::ostream* out)
{
    *out << c.Name;
}

class EndsTest : public ChildProcessTest, public ::testing::WithParamInterface<EndsCase> {};

TEST_P(EndsTest, KeepsOnlyTheParentsEndsAndNoneGoesToLaterChildren)
{
    const EndsCase& c = GetParam();
    ChildOptions options;
    options.MergedOutput = c.Merged;
    options.InputNeverEnds = c.InputNeverEnds;
    const std::set<int> before = test::OpenDescriptors();
    ASSERT_TRUE(Spawn("exit 0\n", {}, options));
    std::set<int> added;
    for (int fd : test::OpenDescriptors())
        if (!before.contains(fd))
            added.insert(fd);

    int reads = 0;
    int writes = 0;
    for (int fd : added) {
        SCOPED_TRACE(fd);
        // Not handed to later children, whatever they are.
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        struct stat info {};
        ASSERT_EQ(::fstat(fd, &info), 0);
        if (fd == Child->ExitFd() || !S_ISFIFO(info.st_mode))
            continue;
        const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
        reads += access == O_RDONLY;
        writes += access == O_WRONLY;
    }
    EXPECT_EQ(reads, c.ReadEnds);
    EXPECT_EQ(writes, c.WriteEnds) << "a pipe end that is the child's was left open here";
    EXPECT_TRUE(added.contains(Child->ExitFd()));
    EXPECT_EQ(added.size(), static_cast<std::size_t>(reads + writes + 1)) << "a descriptor of no use was added";
    EXPECT_GE(Child->StreamFd(0), 0);
    EXPECT_EQ(Child->StreamFd(1) >= 0, !c.Merged);

    EXPECT_EQ(test::WaitForExit(*Child), 0);
    // No write end of the output is left in this process, so the reader sees the end.
    for (int stream = 0; stream < 2; ++stream) {
        if (Child->StreamFd(stream) < 0)
            continue;
        pollfd end{Child->StreamFd(stream), POLLIN, 0};
        ASSERT_EQ(::poll(&end, 1, 0), 1);
        EXPECT_TRUE(end.revents & POLLHUP) << "stream " << stream;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, EndsTest,
                         ::testing::Values(EndsCase{"Converter", true, true, 1, 1},
                                           EndsCase{"HelperTool", false, false, 2, 0},
                                           EndsCase{"MergedReadingNothing", true, false, 1, 0},
                                           EndsCase{"SeparateWithQuietInput", false, true, 2, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ChildProcessTest, StdoutAndStderrArriveInOnePipeInWrittenOrder)
{
    ASSERT_TRUE(Spawn("out one\\n\nerr two\\n\nout three\\r\nerr four\\n\nerr five\nout six\n"));
    EXPECT_EQ(OutputAfterExit(), QStringLiteral("one\ntwo\nthree\rfour\nfivesix"));
}

TEST_F(ChildProcessTest, SeparateStreamsKeepStdoutAndStderrApartToTheirEnds)
{
    ASSERT_TRUE(Spawn("out one\nerr two\nout three\nerr four\n", {}, {}));
    EXPECT_EQ(ReadToEnd(*Child, 0), "onethree");
    EXPECT_EQ(ReadToEnd(*Child, 1), "twofour");
    EXPECT_TRUE(Child->AtEnd(0));
    EXPECT_TRUE(Child->AtEnd(1));
    EXPECT_EQ(test::WaitForExit(*Child), 0);
}

TEST_F(ChildProcessTest, AConvertersStandardInputNeverDeliversDataNorEnds)
{
    const std::string report = folder.File("stdin.txt");
    ASSERT_TRUE(Spawn("poll-stdin " + report + "\n"));
    EXPECT_EQ(test::WaitForExit(*Child), 0);
    EXPECT_EQ(test::ReadAll(report), "quiet\n");
}

TEST_F(ChildProcessTest, AServingChildReadsWhatIsWrittenAndOneThatClosedItsInputCostsNoSignal)
{
    ChildOptions options;
    options.InputWritten = true;
    // Echoes one request, then closes its input and says so, and lives on.
    ASSERT_TRUE(Child->Start({"/bin/sh", "-c", "head -c 6; exec 0<&-; echo closed; exec sleep 30"}, options));
    EXPECT_TRUE(Child->WriteInput(QByteArray("a\nb c\0", 6)));
    QByteArray said;
    ASSERT_TRUE(test::WaitUntil([&] {
        said += Child->Read(0);
        return said.endsWith("closed\n");
    }));
    EXPECT_EQ(said, QByteArray("a\nb c\0closed\n", 13));
    // SIGPIPE would end this test's process here.
    EXPECT_FALSE(Child->WriteInput("next\0"));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the write left a SIGPIPE pending";
    Child->Kill(1);
    EXPECT_FALSE(Child->WriteInput("after\0")) << "a reaped child's input took a write";
}

TEST_F(ChildProcessTest, AnotherChildsStandardInputIsTheNullDevice)
{
    // readlink, started by the shell, has the shell's standard input.
    ASSERT_TRUE(Child->Start({"/bin/sh", "-c", "readlink /proc/self/fd/0"}));
    EXPECT_EQ(ReadToEnd(*Child, 0), "/dev/null\n");
    EXPECT_EQ(test::WaitForExit(*Child), 0);
}

TEST_F(ChildProcessTest, ChildInheritsOnlyItsStandardDescriptors)
{
    // Descriptors this process leaves inheritable must still stay out of the converter.
    const int nullFd = ::open("/dev/null", O_RDONLY);
    int loosePipe[2];
    ASSERT_EQ(::pipe(loosePipe), 0);
    ASSERT_GE(nullFd, 0);
    const int highFd = ::dup2(nullFd, 200);
    ASSERT_EQ(highFd, 200);

    const std::string listing = folder.File("fds.txt");
    ASSERT_TRUE(Spawn("fds " + listing + "\n"));
    EXPECT_EQ(test::WaitForExit(*Child), 0);
    EXPECT_EQ(test::ReadAll(listing), "0\n1\n2\n");

    for (int fd : {nullFd, loosePipe[0], loosePipe[1], highFd})
        ::close(fd);
}

TEST_F(ChildProcessTest, AnAnswerPipeIsTheChildsDescriptorThreeHeardApartFromItsStandardOutput)
{
    ChildOptions options;
    options.AnswerPipe = true;
    options.MergedOutput = true;
    ASSERT_TRUE(Child->Start({"/bin/sh", "-c", "printf said; printf answered >&3; printf more >&2"}, options));
    EXPECT_EQ(ReadToEnd(*Child, 2), "answered");
    EXPECT_EQ(ReadToEnd(*Child, 0), "saidmore");
    EXPECT_EQ(test::WaitForExit(*Child), 0);

    // It has that one descriptor beyond its standard ones, and nothing else of ours.
    Child = std::make_unique<ChildProcess>();
    const std::string listing = folder.File("fds.txt");
    ASSERT_TRUE(Spawn("fds " + listing + "\n", {}, options));
    EXPECT_EQ(test::WaitForExit(*Child), 0);
    EXPECT_EQ(test::ReadAll(listing), "0\n1\n2\n3\n");
}

TEST_F(ChildProcessTest, AnArgumentHoldingANulStartsNothingAndLeavesNothingOfTheAttempt)
{
    ChildOptions options;
    options.AnswerPipe = true;
    options.InputWritten = true;
    const std::set<int> before = test::OpenDescriptors();
    EXPECT_FALSE(Child->Start({QString::fromStdString(CLIPORA_FAKE_CONVERTER), QStringLiteral("a") + QChar(0) + "b"},
                              options));
    EXPECT_FALSE(Child->Started());
    for (int stream : {0, 1, 2})
        EXPECT_EQ(Child->StreamFd(stream), -1);
    EXPECT_EQ(test::OpenDescriptors(), before);
    EXPECT_TRUE(test::NoChildLeft());
}

// --- Arguments, folder and PATH --------------------------------------------------------------

struct ArgumentCase {
    const char* Name;
    QString Argument;
};

void PrintTo(const ArgumentCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ArgumentTest : public ChildProcessTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentTest, ReachesTheChildAsOneArgument)
{
    const std::string received = folder.File("args.bin");
    const QString output = QString::fromStdString(folder.File("out.avi"));
    const QStringList arguments{GetParam().Argument, QStringLiteral("-o"), output};
    ASSERT_TRUE(Spawn("args " + received + "\n", arguments));
    EXPECT_EQ(test::WaitForExit(*Child), 0);

    const QStringList sent = test::FakeCommand(folder.File("converter.plan"), arguments);
    std::string expected;
    for (const QString& argument : sent)
        expected += argument.toStdString() + '\0';
    EXPECT_EQ(test::ReadAll(received), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ArgumentTest,
    ::testing::Values(
        ArgumentCase{"QuotesAndBlanks", QStringLiteral("/tmp/my \"best\" clip .flv")},
        ArgumentCase{"QuoteThatWouldEndAShellWord", QStringLiteral("a\" -o \"/tmp/elsewhere.avi")},
        ArgumentCase{"ShellCharacters", QStringLiteral("$(touch x); `id` & | > <.flv")},
        ArgumentCase{"Backslashes", QStringLiteral("C:\\clips\\a b\\")},
        ArgumentCase{"NewlineAndTab", QStringLiteral("line one\nline\ttwo.flv")},
        ArgumentCase{"NonAscii", QStringLiteral("Vid\u00e9o \u65e5\u672c \u00fc.flv")},
        ArgumentCase{"Empty", QString()}),
    [](const auto& info) { return std::string(info.param.Name); });

struct FolderCase {
    const char* Name;
    bool JobFolder;   // the scratch folder as the working folder; otherwise the default one
};

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.Name;
}

class WorkingFolderTest : public ChildProcessTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(WorkingFolderTest, TheChildRunsInItsWorkingFolder)
{
    // Never this program's own folder, which holds whatever the person started it from.
    ChildOptions options;
    std::string expected = "/";
    if (GetParam().JobFolder) {
        options.WorkingFolder = QString::fromStdString(folder.Path.string());
        expected = std::filesystem::canonical(folder.Path).string();
    }
    ASSERT_TRUE(Child->Start({"/bin/sh", "-c", "pwd"}, options));
    EXPECT_EQ(ReadToEnd(*Child, 0).toStdString(), expected + "\n");
    EXPECT_EQ(test::WaitForExit(*Child), 0);
}

INSTANTIATE_TEST_SUITE_P(Folders, WorkingFolderTest,
                         ::testing::Values(FolderCase{"Default", false}, FolderCase{"JobFolder", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Sets this process's PATH (none for a null `path`) for as long as it lives; the earlier value
// comes back afterwards.
class ScopedSearchPath {
public:
    explicit ScopedSearchPath(const char* path)
    {
        if (const char* old = ::getenv("PATH"))
            Old = old;
        if (path)
            ::setenv("PATH", path, 1);
        else
            ::unsetenv("PATH");
    }
    ~ScopedSearchPath()
    {
        if (Old)
            ::setenv("PATH", Old->c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    ScopedSearchPath(const ScopedSearchPath&) = delete;
    ScopedSearchPath& operator=(const ScopedSearchPath&) = delete;

private:
    std::optional<std::string> Old;
};

struct SearchPathCase {
    const char* Name;
    const char* Ours;     // null: this process has no PATH
    const char* Childs;   // null: the child has none either; empty: the system's default path
};

void PrintTo(const SearchPathCase& c, std::ostream* out)
{
    *out << c.Name;
}

std::string ReadableLines(const QList<QByteArray>& lines)
{
    return "the child's environment:\n" + QByteArray(lines.join('\n')).toStdString();
}

class SearchPathTest : public ChildProcessTest, public ::testing::WithParamInterface<SearchPathCase> {};

TEST_P(SearchPathTest, TheChildsPathHoldsOnlyAbsoluteFolders)
{
    // yt-dlp runs "env python3": an empty or relative entry would find a python3 in its folder,
    // which holds what the download brought.
    ScopedSearchPath path(GetParam().Ours);
    ::setenv("CLIPORA_TEST_MARK", "kept", 1);
    ASSERT_TRUE(Child->Start({"/usr/bin/env"}));
    const QList<QByteArray> lines = ReadToEnd(*Child, 0).split('\n');
    ::unsetenv("CLIPORA_TEST_MARK");
    EXPECT_EQ(test::WaitForExit(*Child), 0);
    const auto paths =
        std::count_if(lines.begin(), lines.end(), [](const QByteArray& line) { return line.startsWith("PATH="); });
    if (!GetParam().Childs) {
        EXPECT_EQ(paths, 0) << "a PATH was made up for the child";
    } else {
        const std::string expected =
            *GetParam().Childs ? std::string(GetParam().Childs) : test::SystemDefaultPath().toStdString();
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(paths, 1);
        EXPECT_TRUE(lines.contains(QByteArray::fromStdString("PATH=" + expected))) << ReadableLines(lines);
    }
    // The rest of the environment is the child's as it was.
    EXPECT_TRUE(lines.contains("CLIPORA_TEST_MARK=kept"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SearchPathTest,
    ::testing::Values(SearchPathCase{"DotEmptyAndRelativeEntriesGo", ".:/usr/bin::/bin:tools/bin:", "/usr/bin:/bin"},
                      SearchPathCase{"AbsoluteEntriesStayInOrder", "/bin:/usr/local/bin:/usr/bin", "/bin:/usr/local/bin:/usr/bin"},
                      SearchPathCase{"NothingAbsoluteGivesTheSystemsDefault", "::.:bin", ""},
                      SearchPathCase{"EmptyGivesTheSystemsDefault", "", ""},
                      SearchPathCase{"NoneStaysNone", nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- The exit --------------------------------------------------------------------------------

TEST_F(ChildProcessTest, ExitedIsFalseWhileRunningWithoutWaiting)
{
    const std::string gate = folder.File("gate");
    ASSERT_TRUE(Spawn("wait-file " + gate + "\nexit 7\n"));
    // The child cannot end before the gate exists, so a waiting Exited would never return here.
    EXPECT_FALSE(Child->Exited());
    EXPECT_FALSE(Child->Exited());
    EXPECT_EQ(Child->ExitCode(), StillActive);
    test::WriteTestFile(gate, "");
    EXPECT_EQ(test::WaitForExit(*Child), 7);
    EXPECT_TRUE(Child->Exited());   // asked again after the child is gone
    EXPECT_EQ(Child->ExitCode(), 7);
}

// From here on in this process, waitid given a pidfd (P_PIDFD, 3) fails with `error` without asking
// the system, as on a kernel whose waitid does not take one yet (before 5.4: EINVAL) or under a
// seccomp filter that refuses it (ENOSYS, EPERM); every other call goes through. Empty when it
// stands, else why not.
std::string RefuseWaitidOnPidfds(int error)
{
#if defined(__x86_64__)
    constexpr std::uint32_t ownArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t ownArchitecture = AUDIT_ARCH_AARCH64;
#else
    return CannotBeMade + "no filter is written for this architecture";
#endif
    // The first argument's low half, where a little-endian machine keeps it.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ownArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_waitid, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, P_PIDFD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return CannotBeMade + "no_new_privs: " + std::strerror(errno);
    if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0)
        return CannotBeMade + "seccomp: " + std::strerror(errno);
    return {};
}

// What waitid says of `pid` asked by its number, leaving it as it is: 0, or the error.
int AskedByNumber(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 ? 0 : errno;
}

// The record's child in a process whose waitid refuses pidfds with `error`: a running child is
// running, its exit is seen with its code, and Kill ends a running child.
std::string ChildSeenByNumberWhenWaitidRefusesPidfds(int error, const test::ScratchFolder& folder)
{
    if (const std::string refused = RefuseWaitidOnPidfds(error); !refused.empty())
        return refused;
    std::string problems;
    const std::string gate = folder.File("gate");
    test::WriteTestFile(folder.File("gated.plan"), "wait-file " + gate + "\nexit 7\n");
    ChildProcess gated;
    if (!gated.Start(test::FakeCommand(folder.File("gated.plan")), test::ConverterOptions()))
        return "the gated child did not start";
    siginfo_t info{};
    const int asked = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(gated.ExitFd()), &info,
                               WEXITED | WNOHANG | WNOWAIT);
    if (asked == 0 || errno != error)
        return "the filter let waitid through with a pidfd";
    // The child cannot end before the gate is there.
    if (gated.Exited())
        problems += "the running child was taken as exited, with code " + std::to_string(gated.ExitCode()) + "; ";
    if (gated.ExitCode() != StillActive)
        problems += "the running child has the code " + std::to_string(gated.ExitCode()) + "; ";
    test::WriteTestFile(gate, "");
    if (!test::WaitUntil([&] { return gated.Exited(); }))
        problems += "the child's exit was never seen; ";
    else if (gated.ExitCode() != 7)
        problems += "the ended child's code is " + std::to_string(gated.ExitCode()) + ", not 7; ";

    test::WriteTestFile(folder.File("endless.plan"), "wait-file " + folder.File("never") + "\n");
    ChildProcess endless;
    if (!endless.Start(test::FakeCommand(folder.File("endless.plan")), test::ConverterOptions()))
        return problems + "the endless child did not start";
    const pid_t pid = endless.ProcessId();
    const test::OwnedFd watch(test::OpenPidFd(pid));
    if (endless.Exited())
        problems += "the endless child was taken as exited; ";
    endless.Kill(42);
    if (endless.ExitCode() != 42)
        problems += "the killed child's code is " + std::to_string(endless.ExitCode()) + "; ";
    // A pidfd is readable once its process has ended; poll asks without waitid.
    pollfd ended{watch.Get(), POLLIN, 0};
    if (::poll(&ended, 1, 20000) != 1)
        problems += "Kill left the child running; ";
    else if (!test::WaitUntil([&] { return AskedByNumber(pid) == ECHILD; }))
        problems += "the killed child was never collected; ";
    return problems;
}

class RefusedPidfdTest : public ::testing::TestWithParam<int> {};

// Only ECHILD says the child was collected elsewhere; any other failure of the pidfd says nothing
// of the child, which is then asked for by its number.
TEST_P(RefusedPidfdTest, TheChildIsAskedForByItsNumberAndARunningChildNeverCountsAsExited)
{
    test::ScratchFolder folder;
    const std::string problems =
        InProcessOfItsOwn([&] { return ChildSeenByNumberWhenWaitidRefusesPidfds(GetParam(), folder); });
    if (problems.starts_with(CannotBeMade))
        GTEST_SKIP() << "a seccomp filter " << problems;
    EXPECT_EQ(problems, "");
}

INSTANTIATE_TEST_SUITE_P(Errors, RefusedPidfdTest, ::testing::Values(EINVAL, ENOSYS, EPERM),
                         [](const auto& info) { return std::string(strerrorname_np(info.param)); });

struct EndCase {
    const char* Name;
    std::string Plan;
    int Code;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ExitCodeTest : public ChildProcessTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ExitCodeTest, ReportsHowTheChildEnded)
{
    ASSERT_TRUE(Spawn(GetParam().Plan));
    EXPECT_EQ(test::WaitForExit(*Child), GetParam().Code);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ExitCodeTest,
    ::testing::Values(EndCase{"EndOfPlan", "out done\n", 0},
                      EndCase{"ExitThree", "exit 3\n", 3},
                      EndCase{"Exit255", "exit 255\n", 255},
                      EndCase{"Killed", "out partial\nkill\nexit 0\n", 128 + SIGKILL},
                      EndCase{"BrokenPlan", "no-such-command\n", 3}),
    [](const auto& info) { return std::string(info.param.Name); });

class ChildLeftoverTest : public ChildProcessTest, public ::testing::WithParamInterface<test::LeftoverCase> {};

TEST_P(ChildLeftoverTest, WhatTheChildLeftInItsGroupIsKilledWhenTheExitIsSeenAndTheChildReapedAfter)
{
    // As the subreaper, this process adopts the sleep once the shell is gone, so a sleep that
    // outlived the shell is seen here and cannot be mistaken for another process.
    test::SubreaperScope subreaper;
    ASSERT_TRUE(subreaper.Made);
    const std::string pidFile = folder.File("leftover.pid");
    ASSERT_TRUE(Child->Start({"/bin/sh", "-c", GetParam().Script, QString::fromStdString(pidFile)}));
    const pid_t shell = Child->ProcessId();
    const test::OwnedFd watch(test::OpenPidFd(shell));
    ASSERT_GE(watch.Get(), 0);
    ASSERT_TRUE(test::WaitUntil([&] { return HasExited(watch.Get()); })) << "the shell never exited";
    // The shell wrote the pid before it exited.
    const pid_t leftover = test::PidFromFile(pidFile);
    ASSERT_GT(leftover, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(leftover, &status, WNOHANG), 0) << "the leftover ended before the record looked";

    std::vector<test::ProcessCall> calls;
    {
        test::ProcessCallLog log;
        EXPECT_TRUE(Child->Exited());
        calls = log.Calls();
    }
    EXPECT_EQ(Child->ExitCode(), GetParam().Code);
    status = test::WaitForEnd(leftover);
    ASSERT_NE(status, -1) << "the child's leftover outlived the exit";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ended with status " << status;
    // The group is signalled while the unreaped shell still holds the group's number.
    const long groupKill = KillAt(calls, -shell, SIGKILL);
    const long reap = ReapAt(calls, shell);
    EXPECT_GE(groupKill, 0) << "the group was never signalled";
    EXPECT_GE(reap, 0) << "the shell was not reaped when its exit was seen";
    EXPECT_LT(groupKill, reap) << "the group was signalled after its leader's number was given back";
    EXPECT_TRUE(test::Collected(watch.Get()));
    // A leftover that held the output ends it when it goes.
    EXPECT_EQ(ReadToEnd(*Child, 0), "");
    EXPECT_TRUE(Child->AtEnd(0));
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, ChildLeftoverTest,
    ::testing::ValuesIn(test::LeftoverCases(7)),
    [](const auto& info) { return std::string(info.param.Name); });

// --- Kill ------------------------------------------------------------------------------------

struct KillCase {
    const char* Name;
    bool SlowToDie;   // the system has not ended the child yet when Kill looks
};

void PrintTo(const KillCase& c, std::ostream* out)
{
    *out << c.Name;
}

class KillTest : public ChildProcessTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillTest, ReturnsAtOnceWithTheGivenCodeAndTheChildIsGoneSoonAfter)
{
    ASSERT_TRUE(Spawn("wait-file " + folder.File("never") + "\n"));
    const pid_t pid = Child->ProcessId();
    const test::OwnedFd watch(test::OpenPidFd(pid));
    ASSERT_GE(watch.Get(), 0);
    ASSERT_FALSE(Child->Exited());

    std::vector<test::ProcessCall> calls;
    {
        test::ProcessCallLog log;
        if (GetParam().SlowToDie)
            log.AnswerStillRunningOnce(pid);
        Child->Kill(42);
        calls = log.Calls();
    }
    EXPECT_FALSE(test::AnyBlockingWait(calls)) << "Kill waited for the child on the caller's thread";
    EXPECT_GE(KillAt(calls, -pid, SIGKILL), 0) << "the child's group was not signalled";
    EXPECT_TRUE(Child->Exited());
    EXPECT_EQ(Child->ExitCode(), 42);
    EXPECT_TRUE(test::WaitUntil([&] { return test::Collected(watch.Get()); })) << "the killed child was never reaped";
    EXPECT_EQ(Child->ExitCode(), 42);
}

INSTANTIATE_TEST_SUITE_P(Deaths, KillTest, ::testing::Values(KillCase{"AsSystemsGo", false}, KillCase{"SlowToDie", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ChildProcessTest, KillTakesWhatTheChildStartedWithIt)
{
    // A converter's own helpers (a shell's sleep here) are in its group and go with it.
    test::SubreaperScope subreaper;
    ASSERT_TRUE(subreaper.Made);
    const std::string pidFile = folder.File("grandchild.pid");
    ASSERT_TRUE(Child->Start({"/bin/sh", "-c", "sleep 600 & echo $! > \"$0\"; wait", QString::fromStdString(pidFile)}));
    const test::OwnedFd watch(test::OpenPidFd(Child->ProcessId()));
    ASSERT_TRUE(test::WaitUntil([&] { return test::PidFromFile(pidFile) > 0; }));
    const pid_t grandchild = test::PidFromFile(pidFile);

    Child->Kill(1);
    const int status = test::WaitForEnd(grandchild);
    ASSERT_NE(status, -1) << "the child's own child outlived it";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ended with status " << status;
    EXPECT_TRUE(test::WaitUntil([&] { return test::Collected(watch.Get()); }));
}

TEST_F(ChildProcessTest, KillLeavesAnEndedChildsCode)
{
    ASSERT_TRUE(Spawn("exit 5\n"));
    ASSERT_EQ(test::WaitForExit(*Child), 5);
    Child->Kill(1);
    EXPECT_EQ(Child->ExitCode(), 5);
}

// --- A reaped child's number -----------------------------------------------------------------

TEST_F(ChildProcessTest, AReapedChildsNumberIsNeverSignalledAgain)
{
    ASSERT_TRUE(Spawn("exit 0\n"));
    const pid_t pid = Child->ProcessId();
    ASSERT_EQ(test::WaitForExit(*Child), 0);

    std::vector<test::ProcessCall> calls;
    {
        test::ProcessCallLog log;
        Child->Kill(1);
        EXPECT_TRUE(Child->Exited());
        Child.reset();
        calls = log.Calls();
    }
    for (const test::ProcessCall& call : calls) {
        EXPECT_FALSE(call.What == test::ProcessCall::Kind::Kill && (call.Target == pid || call.Target == -pid))
            << "signal " << call.Detail << " went to " << call.Target << " after the child was reaped";
    }
}

// A process of this test with the number `wanted`, leading a group of its own and sleeping; -1 with
// the reason in `why` when the number cannot be had. The system hands out the number after the one
// in ns_last_pid, so that is set just before each fork; another program forking in between takes
// it, hence a few tries.
pid_t ForkWithNumber(pid_t wanted, std::string& why)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int last = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
        if (last < 0) {
            why = std::string("ns_last_pid cannot be opened for writing: ") + std::strerror(errno);
            return -1;
        }
        const std::string number = std::to_string(wanted - 1);
        const bool written = ::write(last, number.data(), number.size()) == static_cast<ssize_t>(number.size());
        const int error = errno;
        ::close(last);
        if (!written) {
            why = std::string("ns_last_pid cannot be written: ") + std::strerror(error);
            return -1;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only what is safe after a fork of a program with threads. It goes with the test if
            // the test goes first.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::setpgid(0, 0);
            struct sigaction defaults {};
            defaults.sa_handler = SIG_DFL;
            ::sigaction(SIGTERM, &defaults, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (;;)
                ::pause();
        }
        if (pid < 0) {
            why = std::string("fork failed: ") + std::strerror(errno);
            return -1;
        }
        if (pid == wanted) {
            ::setpgid(pid, pid);
            return pid;
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    why = "another process took the number " + std::to_string(wanted) + " each time";
    return -1;
}

// Ends the stand-in with a SIGTERM and gives how it ended. A SIGKILL is final the moment it is
// sent: a SIGTERM sent after it is dropped, so the stand-in ends by SIGTERM only if nothing else
// signalled it. Nullopt when someone other than its parent, this test, reaped it.
std::optional<int> EndStandIn(pid_t standIn)
{
    ::kill(standIn, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    if (!test::WaitUntil([&] { return (ended = ::waitpid(standIn, &status, WNOHANG)) != 0; })) {
        ::kill(standIn, SIGKILL);
        ::waitpid(standIn, &status, 0);
    }
    if (ended != standIn)
        return std::nullopt;
    return status;
}

TEST_F(ChildProcessTest, AKillAfterTheReapLeavesTheProcessThatGotTheNumberAlone)
{
    ASSERT_TRUE(Spawn("exit 0\n"));
    ASSERT_EQ(test::WaitForExit(*Child), 0);
    const pid_t old = Child->ProcessId();

    std::string why;
    const pid_t standIn = ForkWithNumber(old, why);
    if (standIn < 0)
        GTEST_SKIP() << "no process can be given the reaped child's number here: " << why;
    ASSERT_EQ(::getpgid(standIn), standIn) << "the stand-in does not lead the group of the old number";

    // Everything the record does after the reap: a kill, a look at the exit, its own end.
    Child->Kill(1);
    EXPECT_TRUE(Child->Exited());
    Child.reset();

    EXPECT_EQ(::kill(standIn, 0), 0);
    int status = 0;
    EXPECT_EQ(::waitpid(standIn, &status, WNOHANG), 0) << "the stand-in ended, with status " << status;
    const std::optional<int> end = EndStandIn(standIn);
    ASSERT_TRUE(end.has_value()) << "the stand-in was reaped by someone other than its parent";
    EXPECT_TRUE(WIFSIGNALED(*end) && WTERMSIG(*end) == SIGTERM) << "the stand-in ended with status " << *end;
}

// Disabled while the record asks about its child by number: when the child has been collected
// outside the record (a wait for any child, SIGCHLD ignored) and the system has given the number
// to another child of this program, Exited() reports that other child's state (false while it
// runs), and Kill() sends SIGKILL to it and its group and then reaps it on its background thread.
// Asked through the exit descriptor (waitid with P_PIDFD), the record would see its own child only.
TEST_F(ChildProcessTest, ARecordWhoseChildWasCollectedElsewhereLeavesTheNextOwnerOfTheNumberAlone)
{
    ASSERT_TRUE(Spawn("exit 0\n"));
    const pid_t old = Child->ProcessId();
    {
        const test::OwnedFd watch(test::OpenPidFd(old));
        ASSERT_TRUE(test::WaitUntil([&] { return HasExited(watch.Get()); }));
    }
    ASSERT_EQ(::waitpid(old, nullptr, WNOHANG), old);

    std::string why;
    const pid_t standIn = ForkWithNumber(old, why);
    if (standIn < 0)
        GTEST_SKIP() << "no process can be given the collected child's number here: " << why;

    EXPECT_TRUE(Child->Exited()) << "the record took the stand-in for its child";
    Child->Kill(1);
    Child.reset();

    int status = 0;
    EXPECT_EQ(::waitpid(standIn, &status, WNOHANG), 0) << "the stand-in ended, with status " << status;
    const std::optional<int> end = EndStandIn(standIn);
    ASSERT_TRUE(end.has_value()) << "the stand-in was reaped by someone other than its parent";
    EXPECT_TRUE(WIFSIGNALED(*end) && WTERMSIG(*end) == SIGTERM) << "the stand-in ended with status " << *end;
}

// In a pid namespace of its own (this is its first process): the record's child ends and is
// collected outside the record, a stand-in takes its very number, and the record is then asked to
// Kill, with nothing asked before. Nothing else runs in the namespace, so the number is free for
// the stand-in whatever else the machine does.
std::string KillAloneAfterTheChildWasCollectedElsewhere(const test::ScratchFolder& folder)
{
    test::WriteTestFile(folder.File("quick.plan"), "exit 0\n");
    ChildProcess record;
    if (!record.Start(test::FakeCommand(folder.File("quick.plan")), test::ConverterOptions()))
        return "the child did not start";
    const pid_t number = record.ProcessId();
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(number, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got != number)
        return "the child could not be collected outside the record";

    std::string why;
    const pid_t standIn = ForkWithNumber(number, why);
    if (standIn < 0)
        return "no stand-in got the number " + std::to_string(number) + ": " + why;
    if (standIn != number || ::getpgid(standIn) != standIn)
        return "the stand-in is " + std::to_string(standIn) + ", not the leader of group " + std::to_string(number);

    record.Kill(1);
    if (::waitpid(standIn, &status, WNOHANG) != 0)
        return "the stand-in ended, with status " + std::to_string(status);
    const std::optional<int> end = EndStandIn(standIn);
    if (!end)
        return "the stand-in was collected by someone other than its parent";
    if (!WIFSIGNALED(*end) || WTERMSIG(*end) != SIGTERM)
        return "the stand-in was signalled: it ended with status " + std::to_string(*end);
    if (record.ExitCode() != 1)
        return "the record's code is " + std::to_string(record.ExitCode());
    return {};
}

TEST(ChildProcessCollectedElsewhere, AKillAloneLeavesTheProcessThatGotTheNumberAlone)
{
    test::ScratchFolder folder;
    const std::string problems = InProcessOfItsOwn([&] {
        // A user namespace lets a process without privileges make the pid namespace; root can
        // make it alone where user namespaces are turned off.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0 && ::unshare(CLONE_NEWPID) != 0)
            return CannotBeMade + "no pid namespace: " + std::strerror(errno);
        return InProcessOfItsOwn([&] { return KillAloneAfterTheChildWasCollectedElsewhere(folder); });
    });
    if (problems.starts_with(CannotBeMade))
        GTEST_SKIP() << "the stand-in " << problems;
    EXPECT_EQ(problems, "");
}

// --- The record ------------------------------------------------------------------------------

TEST(ChildProcessRecord, ANewRecordHasNoChild)
{
    ChildProcess none;
    EXPECT_FALSE(none.Started());
    EXPECT_EQ(none.ProcessId(), 0);
    EXPECT_EQ(none.StreamFd(0), -1);
    EXPECT_EQ(none.StreamFd(1), -1);
    EXPECT_EQ(none.ExitFd(), -1);
    EXPECT_EQ(none.ExitCode(), StillActive);
    EXPECT_TRUE(none.Read(0).isEmpty());
}

TEST_F(ChildProcessTest, ARecordStartsOneChildOnly)
{
    const std::string gate = folder.File("gate");
    ASSERT_TRUE(Spawn("wait-file " + gate + "\nexit 6\n"));
    const pid_t first = Child->ProcessId();
    const int output = Child->StreamFd(0);
    const std::set<int> before = test::OpenDescriptors();

    EXPECT_FALSE(Child->Start(test::FakeCommand(folder.File("converter.plan")), test::ConverterOptions()));
    EXPECT_EQ(test::OpenDescriptors(), before);
    EXPECT_EQ(Child->ProcessId(), first);
    EXPECT_EQ(Child->StreamFd(0), output);
    test::WriteTestFile(gate, "");
    EXPECT_EQ(test::WaitForExit(*Child), 6);
}

struct FailedCase {
    const char* Name;
    std::string Program;   // relative to the scratch folder
    bool MakeFile;
    mode_t Mode;
    bool MissingFolder;    // the working folder does not exist
};

void PrintTo(const FailedCase& c, std::ostream* out)
{
    *out << c.Name;
}

class FailedStartTest : public ChildProcessTest, public ::testing::WithParamInterface<std::tuple<FailedCase, bool>> {};

TEST_P(FailedStartTest, FailsAndLeavesNothingOfTheAttempt)
{
    const auto& [c, converter] = GetParam();
    std::string program = folder.File(c.Program);
    if (c.MakeFile) {
        test::WriteTestFile(program, "#!/bin/sh\nexit 0\n");
        ::chmod(program.c_str(), c.Mode);
    }
    if (c.MissingFolder)
        program = CLIPORA_FAKE_CONVERTER;
    ChildOptions options = converter ? test::ConverterOptions() : ChildOptions{};
    if (c.MissingFolder)
        options.WorkingFolder = QString::fromStdString(folder.File("no-such-folder"));
    const std::set<int> before = test::OpenDescriptors();

    EXPECT_FALSE(Child->Start({QString::fromStdString(program), QStringLiteral("in.flv")}, options));

    EXPECT_FALSE(Child->Started());
    EXPECT_EQ(Child->ProcessId(), 0);
    EXPECT_EQ(Child->StreamFd(0), -1);
    EXPECT_EQ(Child->StreamFd(1), -1);
    EXPECT_EQ(Child->ExitFd(), -1);
    // No end of the failed start is left open: nobody would ever write to or read from them.
    EXPECT_EQ(test::OpenDescriptors(), before);
    EXPECT_TRUE(test::NoChildLeft());
}

const auto FailedCases = ::testing::Values(FailedCase{"Missing", "no-such/ffmpeg", false, 0, false},
                                           FailedCase{"NotExecutable", "mencoder", true, 0644, false},
                                           FailedCase{"Folder", "", false, 0, false},
                                           FailedCase{"MissingWorkingFolder", "", false, 0, true});

std::string FailedName(const ::testing::TestParamInfo<std::tuple<FailedCase, bool>>& info)
{
    return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "AsConverter" : "AsHelperTool");
}

INSTANTIATE_TEST_SUITE_P(Programs, FailedStartTest, ::testing::Combine(FailedCases, ::testing::Bool()), FailedName);

TEST(ChildProcessStart, EmptyCommandFails)
{
    ChildProcess child;
    EXPECT_FALSE(child.Start({}));
    EXPECT_FALSE(child.Started());
    EXPECT_EQ(child.ProcessId(), 0);
}

TEST(ChildProcessLifetime, RepeatedRunsLeakNoDescriptorsAndNoChildren)
{
    test::ScratchFolder folder;
    const std::string planPath = folder.File("quick.plan");
    test::WriteTestFile(planPath, "out x\n");
    const std::set<int> before = test::OpenDescriptors();

    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        auto record = std::make_unique<ChildProcess>();
        if (i % 4 == 3) {
            // A failed start in between leaves nothing open.
            ASSERT_FALSE(record->Start({QString::fromStdString(folder.File("missing"))}, test::ConverterOptions()));
            continue;
        }
        ASSERT_TRUE(record->Start(test::FakeCommand(planPath), test::ConverterOptions()));
        const test::OwnedFd watch(test::OpenPidFd(record->ProcessId()));
        ASSERT_GE(watch.Get(), 0);
        // Let the child end without the record seeing it: dropping the record has to collect it.
        ASSERT_TRUE(test::WaitUntil([&] { return HasExited(watch.Get()); }));
        record.reset();
        EXPECT_TRUE(test::WaitUntil([&] { return test::Collected(watch.Get()); })) << "a dropped record left a zombie";
    }
    EXPECT_EQ(test::OpenDescriptors(), before);
    EXPECT_TRUE(test::NoChildLeft());
}

}  // namespace
}  // namespace clipora
