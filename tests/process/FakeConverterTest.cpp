// The fake converter stands in for the real tools in the window and end-to-end tests; these
// checks pin down that it finds its plan and its files the way those tests rely on.
#include "process/ChildProcess.h"
#include "process/PipeReader.h"
#include "support/ChildRuns.h"
#include "support/ProcessChecks.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <poll.h>

namespace clipora {
namespace {

struct FormCase {
    const char* Name;
    const char* Tool;
    std::vector<std::string> Arguments;  // "IN" and "OUT" stand for the scratch files
};

void PrintTo(const FormCase& c, std::ostream* out)
{
    *out << c.Name;
}

class FakeConverterFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(FakeConverterFormTest, LinkedUnderAToolNameCopiesInputToOutput)
{
    const FormCase& c = GetParam();
    test::ScratchFolder folder;
    const std::string tool = folder.File(c.Tool);
    std::filesystem::create_symlink(CLIPORA_FAKE_CONVERTER, tool);
    test::WriteTestFile(tool + ".plan", "err status\\r\ncopy-input\nexit 0\n");
    const std::string input = folder.File("in clip \"1\".flv");
    const std::string output = folder.File("out clip.avi");
    test::WriteTestFile(input, "source bytes");

    QStringList argv{QString::fromStdString(tool)};
    for (const std::string& argument : c.Arguments)
        argv << QString::fromStdString(argument == "IN" ? input : argument == "OUT" ? output : argument);
    ChildProcess child;
    ASSERT_TRUE(child.Start(argv, test::ConverterOptions()));
    EXPECT_EQ(test::WaitForExit(child), 0);
    EXPECT_EQ(test::ReadAll(output), "source bytes");
    EXPECT_EQ(ReadPipeChunks(child.StreamFd(0), 1024).Text, QStringLiteral("status\r"));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FakeConverterFormTest,
    ::testing::Values(
        FormCase{"MEncoderAvi", "mencoder", {"IN", "-o", "OUT", "-vf", "pp=lb", "-oac", "mp3lame", "-ovc", "lavc"}},
        FormCase{"FFmpegPsp", "ffmpeg", {"-y", "-i", "IN", "-f", "psp", "-s", "320x240", "OUT"}},
        FormCase{"FFmpegAudio", "ffmpeg", {"-y", "-i", "IN", "OUT"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FakeConverter, OutputCommandWritesTheGivenSize)
{
    test::ScratchFolder folder;
    const std::string tool = folder.File("ffmpeg");
    std::filesystem::copy_file(CLIPORA_FAKE_CONVERTER, tool);
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    test::WriteTestFile(tool + ".plan", "output 0\noutput 1234\nexit 9\n");
    const std::string output = folder.File("out.mp4");
    ChildProcess child;
    ASSERT_TRUE(child.Start({QString::fromStdString(tool), QStringLiteral("-y"), QStringLiteral("-i"), QStringLiteral("in.avi"),
                             QString::fromStdString(output)},
                            test::ConverterOptions()));
    EXPECT_EQ(test::WaitForExit(child), 9);
    EXPECT_EQ(std::filesystem::file_size(output), 1234u);
}

TEST(FakeConverter, PlanTextEscapesAreDecoded)
{
    test::ScratchFolder folder;
    const std::string plan = folder.File("escapes.plan");
    test::WriteTestFile(plan, "out a\\\\b\\x41\\x7e\\t\\r\\n\n");
    ChildProcess child;
    ASSERT_TRUE(child.Start(test::FakeCommand(plan), test::ConverterOptions()));
    EXPECT_EQ(test::WaitForExit(child), 0);
    EXPECT_EQ(ReadPipeChunks(child.StreamFd(0), 1024).Text, QStringLiteral("a\\bA~\t\r\n"));
}

TEST(FakeConverter, WithoutAPlanItFailsLoudly)
{
    test::ScratchFolder folder;
    const std::string tool = folder.File("mencoder");
    std::filesystem::create_symlink(CLIPORA_FAKE_CONVERTER, tool);
    ChildProcess child;
    ASSERT_TRUE(child.Start({QString::fromStdString(tool), QStringLiteral("in.flv")}, test::ConverterOptions()));
    EXPECT_EQ(test::WaitForExit(child), 2);
    EXPECT_EQ(ReadPipeChunks(child.StreamFd(0), 1024).Text, QStringLiteral("fake_converter: no plan\n"));
}

struct HoldCase {
    const char* Name;
    std::string Ending;   // the plan's last commands, once the gate is there
    bool Merged;          // both streams in one pipe
    std::string Out;      // all that then comes on the output (both streams when merged)
    std::string Err;      // and on standard error when it has a pipe of its own
    int Code;
};

void PrintTo(const HoldCase& c, std::ostream* out)
{
    *out << c.Name;
}

class FakeConverterHoldTest : public ::testing::TestWithParam<HoldCase> {};

// As MEncoder and FFmpeg write into a pipe: what was printed after "hold" comes in one block when
// the program ends, and nothing of it before.
TEST_P(FakeConverterHoldTest, HeldOutputComesWholeAtTheEndAndNotBefore)
{
    const HoldCase& c = GetParam();
    test::ScratchFolder folder;
    const std::string ran = folder.File("ran.pid");
    const std::string gate = folder.File("gate");
    const std::string plan = folder.File("held.plan");
    test::WriteTestFile(plan, "out early\\n\nhold\nout one\\n\nerr two\\n\nout three\npid " + ran + "\nwait-file " + gate + "\n" +
                        c.Ending);
    ChildOptions options = test::ConverterOptions();
    options.MergedOutput = c.Merged;
    ChildProcess child;
    ASSERT_TRUE(child.Start(test::FakeCommand(plan), options));
    const int streams = c.Merged ? 1 : 2;

    // What came before "hold" is there at once.
    QByteArray early;
    EXPECT_TRUE(test::WaitUntil([&] { return (early += child.Read(0)) == "early\n"; })) << early.toStdString();
    // Once the pid is written, everything held has been printed: unheld, it would be in the pipe.
    ASSERT_TRUE(test::WaitUntil([&] { return test::PidFromFile(ran) > 0; }));
    for (int stream = 0; stream < streams; ++stream) {
        pollfd waiting{child.StreamFd(stream), POLLIN, 0};
        EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "stream " << stream << " had output before the end";
    }

    test::WriteTestFile(gate, "");
    EXPECT_EQ(test::WaitForExit(child), c.Code);
    const std::string expected[2] = {c.Out, c.Err};
    for (int stream = 0; stream < streams; ++stream) {
        SCOPED_TRACE(stream);
        // One read takes all of it: it was written in one piece before the program ended.
        EXPECT_EQ(child.Read(stream, 65536).toStdString(), expected[stream]);
        EXPECT_TRUE(child.Read(stream).isEmpty());
        EXPECT_TRUE(child.AtEnd(stream)) << "more came after the block";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FakeConverterHoldTest,
    ::testing::Values(HoldCase{"ExitWithBothStreamsInOnePipe", "exit 4\n", true, "one\ntwo\nthree", "", 4},
                      HoldCase{"PlanEndWithStreamsApart", "", false, "one\nthree", "two\n", 0},
                      HoldCase{"FailedNeedArg", "need-arg --no-such-option\n", true, "one\ntwo\nthree", "", 1},
                      HoldCase{"KillLosesIt", "kill\n", true, "", "", 128 + SIGKILL}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace clipora
