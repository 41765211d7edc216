/*
 * Starts real child processes through SpawnConverter and checks what the parent can see of them:
 * pipe ends, merged output, arguments, exit codes, and what remains after a failed start. The
 * fixture writes a small plan file, has the fake converter carry it out, and keeps the resulting
 * pipes and process record for the test to examine. Tests usually wait for the child first and
 * then read its output or the report file it wrote, since only an ended child has surely finished
 * writing. Ownership is the other concern: descriptors are counted and old process ids probed to
 * show that nothing is left open or uncollected.
 */
#include "ConverterTestSupport.h"

#include "process/ConverterProcess.h"
#include "process/PipeReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clipora {
namespace {

using jobtest::CountOpenDescriptors;
using jobtest::FakeCommand;
using jobtest::ReadFile;
using jobtest::ScratchFolder;
using jobtest::WaitForExit;
using jobtest::WaitUntil;
using jobtest::WriteFile;

// Runs the fake converter with `plan` and owns what the spawn hands back.
class SpawnFixture : public ::testing::Test {
protected:
    // Cleans up even when an assertion ended the test early, for example while the child still
    // waits for a file that will never appear. A child that has already ended keeps its own code.
    ~SpawnFixture() override
    {
        process.Terminate(1);
        pipes.Close();
    }

    // The plan always goes to converter.plan, so a second call in one test replaces the first
    // plan. ArgumentTest relies on this fixed name to rebuild the command that was sent.
    bool Spawn(const std::string& plan, const QStringList& arguments = {})
    {
        const std::string planPath = folder.File("converter.plan");
        WriteFile(planPath, plan);
        return SpawnConverter(FakeCommand(planPath, arguments), pipes, process);
    }

    // Everything the child wrote (less than a chunk), read once the child has ended.
    QString OutputAfterExit()
    {
        // Waiting before reading works only because the output is small enough for the pipe to
        // hold. A child writing more would block on the full pipe and never exit.
        EXPECT_EQ(WaitForExit(process), 0);
        return ReadPipeChunks(pipes.StdOutRead, 1024).Text;
    }

    ScratchFolder folder;
    ConverterPipes pipes;
    ConverterProcess process;
};

TEST_F(SpawnFixture, KeepsOnlyTheParentsEnds)
{
    ASSERT_TRUE(Spawn("exit 0\n"));
    EXPECT_FALSE(process.IsNull());
    EXPECT_GE(pipes.StdOutRead, 0);
    EXPECT_EQ(pipes.StdOutWrite, -1);
    EXPECT_EQ(pipes.StdInRead, -1);
    EXPECT_GE(pipes.StdInWrite, 0);
    EXPECT_EQ(WaitForExit(process), 0);
    // No write end is left in this process, so the reader sees the end of the output.
    pollfd ends{pipes.StdOutRead, POLLIN, 0};
    // A timeout of 0 suffices because the child has already been waited for. Had the parent kept a
    // write end, there would be no hang-up and poll would return 0. POLLHUP is reported without
    // being requested in the events field.
    ASSERT_EQ(::poll(&ends, 1, 0), 1);
    EXPECT_TRUE(ends.revents & POLLHUP);
    // The parent's ends are not handed to later children.
    EXPECT_TRUE(::fcntl(pipes.StdOutRead, F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(::fcntl(pipes.StdInWrite, F_GETFD) & FD_CLOEXEC);
}

TEST_F(SpawnFixture, StdoutAndStderrArriveInOnePipeInWrittenOrder)
{
    // A doubled backslash puts an escape into the plan text for the fake converter to turn into a
    // character, while a plain \n ends a plan line. "five" has no escape after it, so "six"
    // follows directly as "fivesix".
    ASSERT_TRUE(Spawn("out one\\n\nerr two\\n\nout three\\r\nerr four\\n\nerr five\nout six\n"));
    EXPECT_EQ(OutputAfterExit(), QStringLiteral("one\ntwo\nthree\rfour\nfivesix"));
}

TEST_F(SpawnFixture, StandardInputNeverDeliversDataNorEnds)
{
    const std::string report = folder.File("stdin.txt");
    // The parent holds StdInWrite open without writing to it. Closing it would give the child an
    // end of input instead of silence.
    ASSERT_TRUE(Spawn("poll-stdin " + report + "\n"));
    EXPECT_EQ(WaitForExit(process), 0);
    EXPECT_EQ(ReadFile(report), "quiet\n");
}

TEST_F(SpawnFixture, ChildInheritsOnlyItsStandardDescriptors)
{
    // Descriptors this process leaves inheritable must still stay out of the converter.
    const int nullFd = ::open("/dev/null", O_RDONLY);
    int loosePipe[2];
    ASSERT_EQ(::pipe(loosePipe), 0);
    ASSERT_GE(nullFd, 0);
    // dup2 never copies the close-on-exec flag, so this descriptor is inheritable too. Its high
    // number catches a spawn that closes just the first few descriptors.
    const int highFd = ::dup2(nullFd, 200);
    ASSERT_EQ(highFd, 200);

    const std::string listing = folder.File("fds.txt");
    ASSERT_TRUE(Spawn("fds " + listing + "\n"));
    EXPECT_EQ(WaitForExit(process), 0);
    EXPECT_EQ(ReadFile(listing), "0\n1\n2\n");

    for (int fd : {nullFd, loosePipe[0], loosePipe[1], highFd})
        ::close(fd);
}

struct ArgumentCase {
    const char* Name;
    QString Argument;
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ArgumentCase& c, std::ostream* out)
{
    *out << c.Name;
}

// SpawnFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ArgumentTest : public SpawnFixture, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentTest, ReachesTheChildAsOneArgument)
{
    const std::string received = folder.File("args.bin");
    const QString output = QString::fromStdString(folder.File("out.avi"));
    const QStringList arguments{GetParam().Argument, QStringLiteral("-o"), output};
    ASSERT_TRUE(Spawn("args " + received + "\n", arguments));
    EXPECT_EQ(WaitForExit(process), 0);

    const QStringList sent = FakeCommand(folder.File("converter.plan"), arguments);
    // A zero byte ends every argument, because no argument can contain one. Splitting, joining or
    // dropping therefore changes the bytes: "a", "" and "b" give a\0\0b\0, where the empty
    // argument is still visible.
    std::string expected;
    for (const QString& argument : sent)
        expected += argument.toStdString() + '\0';
    EXPECT_EQ(ReadFile(received), expected);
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

TEST_F(SpawnFixture, ExitCodeIsStillActiveWhileRunningWithoutWaiting)
{
    const std::string gate = folder.File("gate");
    ASSERT_TRUE(Spawn("wait-file " + gate + "\nexit 7\n"));
    // The child cannot end before the gate exists, so a waiting ExitCode would never return here.
    EXPECT_EQ(process.ExitCode(), StillActive);
    // The second call shows that asking once did not change the record of a running child.
    EXPECT_EQ(process.ExitCode(), StillActive);
    WriteFile(gate, "");
    EXPECT_EQ(WaitForExit(process), 7);
    EXPECT_EQ(process.ExitCode(), 7);  // asked again after the child is gone
}

struct EndCase {
    const char* Name;
    std::string Plan;
    // The value ExitCode must give. An end by signal counts as 128 plus the signal number, so
    // SIGKILL (9) gives 137.
    int Code;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ExitCodeTest : public SpawnFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ExitCodeTest, ReportsHowTheChildEnded)
{
    ASSERT_TRUE(Spawn(GetParam().Plan));
    EXPECT_EQ(WaitForExit(process), GetParam().Code);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ExitCodeTest,
    ::testing::Values(EndCase{"EndOfPlan", "out done\n", 0},
                      EndCase{"ExitThree", "exit 3\n", 3},
                      EndCase{"Exit255", "exit 255\n", 255},
                      EndCase{"Killed", "out partial\nkill\nexit 0\n", 128 + SIGKILL},
                      EndCase{"BrokenPlan", "no-such-command\n", 3}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SpawnFixture, TerminateKillsAndReapsARunningChild)
{
    // Nothing creates this file, so the child can end only through Terminate.
    ASSERT_TRUE(Spawn("wait-file " + folder.File("never") + "\n"));
    const pid_t pid = process.ProcessId();
    ASSERT_EQ(process.ExitCode(), StillActive);
    process.Terminate(1);
    // The code is the argument given to Terminate, not the 137 that a kill from elsewhere would
    // give.
    EXPECT_EQ(process.ExitCode(), 1);
    // Reaped: not even a zombie is left under that id.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(SpawnFixture, TerminateLeavesAnEndedChildsCode)
{
    ASSERT_TRUE(Spawn("exit 5\n"));
    ASSERT_EQ(WaitForExit(process), 5);
    process.Terminate(1);
    EXPECT_EQ(process.ExitCode(), 5);
}

TEST(ConverterProcessRecord, DefaultIsNullAndMovingHandsTheChildOver)
{
    ConverterProcess none;
    EXPECT_TRUE(none.IsNull());

    ScratchFolder folder;
    const std::string planPath = folder.File("p.plan");
    WriteFile(planPath, "exit 6\n");
    ConverterPipes pipes;
    ConverterProcess first;
    ASSERT_TRUE(SpawnConverter(FakeCommand(planPath), pipes, first));
    const pid_t pid = first.ProcessId();
    // Exactly one record may own the child after the move; otherwise two would try to end and
    // collect the same process id.
    ConverterProcess second(std::move(first));
    EXPECT_TRUE(first.IsNull());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_EQ(second.ProcessId(), pid);
    EXPECT_EQ(WaitForExit(second), 6);
    pipes.Close();
}

struct MissingCase {
    const char* Name;
    std::string Program;  // relative to the scratch folder
    bool MakeFile;
    // Applied only when MakeFile is set.
    mode_t Mode;
};

void PrintTo(const MissingCase& c, std::ostream* out)
{
    *out << c.Name;
}

class FailedSpawnTest : public SpawnFixture, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(FailedSpawnTest, FailsAndKeepsThePreviousProcessRecord)
{
    // A finished first run gives the record a known id and code, and leaves two pipe ends open, so
    // the failed start has something to keep and something to close.
    ASSERT_TRUE(Spawn("exit 4\n"));
    const pid_t previous = process.ProcessId();
    ASSERT_EQ(WaitForExit(process), 4);
    // The number is remembered because a field reset to -1 does not prove that the descriptor
    // behind it was closed.
    const int oldRead = pipes.StdOutRead;
    const int before = CountOpenDescriptors();

    const MissingCase& c = GetParam();
    const std::string program = folder.File(c.Program);
    if (c.MakeFile) {
        WriteFile(program, "#!/bin/sh\nexit 0\n");
        ::chmod(program.c_str(), c.Mode);
    }
    EXPECT_FALSE(SpawnConverter({QString::fromStdString(program), QStringLiteral("in.flv")}, pipes, process));

    EXPECT_EQ(process.ProcessId(), previous);
    EXPECT_EQ(process.ExitCode(), 4);
    // No end of the failed start is left open: nobody would ever write to or read from them.
    EXPECT_EQ(pipes.StdOutRead, -1);
    EXPECT_EQ(pipes.StdOutWrite, -1);
    EXPECT_EQ(pipes.StdInRead, -1);
    EXPECT_EQ(pipes.StdInWrite, -1);
    EXPECT_EQ(::fcntl(oldRead, F_GETFD), -1);
    EXPECT_EQ(CountOpenDescriptors(), before - 2) << "the old run's two ends went and nothing came";
}

// The script in NotExecutable is valid, so mode 0644, which has no execute bit, is the only thing
// that stops it.
INSTANTIATE_TEST_SUITE_P(
    Programs, FailedSpawnTest,
    ::testing::Values(MissingCase{"Missing", "no-such/ffmpeg", false, 0},
                      MissingCase{"NotExecutable", "mencoder", true, 0644},
                      MissingCase{"Folder", "", false, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SpawnConverterArgv, EmptyCommandFails)
{
    ConverterPipes pipes;
    ConverterProcess process;
    EXPECT_FALSE(SpawnConverter({}, pipes, process));
    EXPECT_TRUE(process.IsNull());
    pipes.Close();
}

// Reuses one pair of records for 40 rounds without closing or waiting in between, so each new
// start has to release what the previous one held.
TEST(SpawnConverterLifetime, RepeatedSpawnsLeakNoDescriptorsAndNoChildren)
{
    ScratchFolder folder;
    const std::string planPath = folder.File("quick.plan");
    WriteFile(planPath, "out x\n");
    const int before = CountOpenDescriptors();

    ConverterPipes pipes;
    ConverterProcess process;
    std::vector<pid_t> ended;
    for (int i = 0; i < 40; ++i) {
        // Rounds 3, 7 and so on up to 39 fail, which makes 10 failures among 30 successful starts.
        if (i % 4 == 3) {
            // A failed start in between leaves nothing open.
            ASSERT_FALSE(SpawnConverter({QString::fromStdString(folder.File("missing"))}, pipes, process));
            continue;
        }
        ASSERT_TRUE(SpawnConverter(FakeCommand(planPath), pipes, process));
        // Let the child end without collecting it: replacing the record has to do that.
        siginfo_t info{};
        // WNOWAIT waits for the end but leaves the child as a zombie, so its id stays taken until
        // the record collects it.
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(process.ProcessId()), &info, WEXITED | WNOWAIT), 0);
        ended.push_back(process.ProcessId());
    }
    // The last round of the loop failed and kept the record of round 38. One more successful start
    // replaces that record, so its child must be collected before the ids are checked.
    ASSERT_TRUE(SpawnConverter(FakeCommand(planPath), pipes, process));

    // Exactly the current run's read end and input write end are held.
    EXPECT_EQ(CountOpenDescriptors(), before + 2);
    for (pid_t pid : ended) {
        // Signal 0 sends nothing and only looks the id up. It succeeds for a zombie, so ESRCH
        // shows that the child was collected.
        EXPECT_EQ(::kill(pid, 0), -1) << pid << " was left as a zombie";
        EXPECT_EQ(errno, ESRCH);
    }
    EXPECT_EQ(WaitForExit(process), 0);
    pipes.Close();
    EXPECT_EQ(CountOpenDescriptors(), before);
}

}  // namespace
}  // namespace clipora
