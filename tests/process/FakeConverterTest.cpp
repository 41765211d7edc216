// The fake converter stands in for the real tools in the window and end-to-end tests; these
// checks pin down that it finds its plan and its files the way those tests rely on.
#include "ConverterTestSupport.h"

#include "process/ConverterProcess.h"
#include "process/PipeReader.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace clipora {
namespace {

using jobtest::ReadFile;
using jobtest::ScratchFolder;
using jobtest::WaitForExit;
using jobtest::WriteFile;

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
    ScratchFolder folder;
    const std::string tool = folder.File(c.Tool);
    std::filesystem::create_symlink(CLIPORA_FAKE_CONVERTER, tool);
    WriteFile(tool + ".plan", "err status\\r\ncopy-input\nexit 0\n");
    const std::string input = folder.File("in clip \"1\".flv");
    const std::string output = folder.File("out clip.avi");
    WriteFile(input, "source bytes");

    QStringList argv{QString::fromStdString(tool)};
    for (const std::string& argument : c.Arguments)
        argv << QString::fromStdString(argument == "IN" ? input : argument == "OUT" ? output : argument);
    ConverterPipes pipes;
    ConverterProcess process;
    ASSERT_TRUE(SpawnConverter(argv, pipes, process));
    EXPECT_EQ(WaitForExit(process), 0);
    EXPECT_EQ(ReadFile(output), "source bytes");
    EXPECT_EQ(ReadPipeChunks(pipes.StdOutRead, 1024).Text, QStringLiteral("status\r"));
    pipes.Close();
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
    ScratchFolder folder;
    const std::string tool = folder.File("ffmpeg");
    std::filesystem::copy_file(CLIPORA_FAKE_CONVERTER, tool);
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    WriteFile(tool + ".plan", "output 0\noutput 1234\nexit 9\n");
    const std::string output = folder.File("out.mp4");
    ConverterPipes pipes;
    ConverterProcess process;
    ASSERT_TRUE(SpawnConverter({QString::fromStdString(tool), QStringLiteral("-y"), QStringLiteral("-i"),
                                QStringLiteral("in.avi"), QString::fromStdString(output)},
                               pipes, process));
    EXPECT_EQ(WaitForExit(process), 9);
    EXPECT_EQ(std::filesystem::file_size(output), 1234u);
    pipes.Close();
}

TEST(FakeConverter, PlanTextEscapesAreDecoded)
{
    ScratchFolder folder;
    const std::string plan = folder.File("escapes.plan");
    WriteFile(plan, "out a\\\\b\\x41\\x7e\\t\\r\\n\n");
    ConverterPipes pipes;
    ConverterProcess process;
    ASSERT_TRUE(SpawnConverter(jobtest::FakeCommand(plan), pipes, process));
    EXPECT_EQ(WaitForExit(process), 0);
    EXPECT_EQ(ReadPipeChunks(pipes.StdOutRead, 1024).Text, QStringLiteral("a\\bA~\t\r\n"));
    pipes.Close();
}

TEST(FakeConverter, WithoutAPlanItFailsLoudly)
{
    ScratchFolder folder;
    const std::string tool = folder.File("mencoder");
    std::filesystem::create_symlink(CLIPORA_FAKE_CONVERTER, tool);
    ConverterPipes pipes;
    ConverterProcess process;
    ASSERT_TRUE(SpawnConverter({QString::fromStdString(tool), QStringLiteral("in.flv")}, pipes, process));
    EXPECT_EQ(WaitForExit(process), 2);
    EXPECT_EQ(ReadPipeChunks(pipes.StdOutRead, 1024).Text, QStringLiteral("fake_converter: no plan\n"));
    pipes.Close();
}

}  // namespace
}  // namespace clipora
