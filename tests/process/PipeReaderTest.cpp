#include "process/ChildProcess.h"
#include "process/PipeReader.h"
#include "support/ChildRuns.h"
#include "support/ProcessChecks.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace clipora {
namespace {

// Distinct bytes at every position, so a wrong chunk cannot pass for the right one.
std::string Numbered(std::size_t size)
{
    std::string bytes;
    for (int block = 0; bytes.size() < size; ++block) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely about "[" + ... + "]" (-Wrestrict).
        bytes += '[';
        bytes += std::to_string(100000 + block).substr(1);
        bytes += ']';
    }
    bytes.resize(size);
    return bytes;
}

// The child writes `plan`'s output and ends; the test reads once all of it is waiting. The child
// is a converter's, both streams in the pipe the monitor reads.
class PipeReaderFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        child.reset();
        EXPECT_TRUE(test::WaitUntil(test::NoChildLeft)) << "a child of the test was never collected";
    }

    int Output() const { return child->StreamFd(0); }

    void RunToEnd(const std::string& plan, std::uint32_t bytesWritten)
    {
        const std::string planPath = folder.File("converter.plan");
        test::WriteTestFile(planPath, plan);
        ASSERT_TRUE(child->Start(test::FakeCommand(planPath), test::ConverterOptions()));
        ASSERT_EQ(test::WaitForExit(*child), 0);
        ASSERT_TRUE(test::WaitUntil([&] { return BytesWaiting(Output()) == bytesWritten; }));
    }

    test::ScratchFolder folder;
    std::unique_ptr<ChildProcess> child = std::make_unique<ChildProcess>();
};

struct ChunkCase {
    const char* Name;
    std::string Written;   // bytes the child writes, in one write
    int Reads;             // read calls expected
    QString Text;          // the last chunk's text
};

void PrintTo(const ChunkCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ChunkTest : public PipeReaderFixture, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkTest, ReadsWaitingBytesInChunks)
{
    const ChunkCase& c = GetParam();
    // The plan writes the bytes literally; escapes are not needed for these.
    RunToEnd("out " + c.Written + "\n", static_cast<std::uint32_t>(c.Written.size()));
    const PipeReadResult result = ReadPipeChunks(Output(), 1024);
    EXPECT_EQ(result.Reads, c.Reads);
    EXPECT_EQ(result.Text, c.Text);
    // Every chunk's text stays in All: what was printed in one block is all there.
    EXPECT_EQ(result.All, QString::fromLocal8Bit(c.Written.data(), static_cast<qsizetype>(c.Written.size())));
    EXPECT_EQ(BytesWaiting(Output()), 0u);

    // Nothing more was written: the next call issues no read at all.
    const PipeReadResult again = ReadPipeChunks(Output(), 1024);
    EXPECT_EQ(again.Reads, 0);
    EXPECT_TRUE(again.Text.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ChunkTest,
    ::testing::Values(
        ChunkCase{"Short", "Pos:   1.2s     30f ( 40%)", 1, QStringLiteral("Pos:   1.2s     30f ( 40%)")},
        ChunkCase{"OneByteShortOfAChunk", Numbered(1023), 1, QString::fromStdString(Numbered(1023))},
        ChunkCase{"ExactlyOneChunk", Numbered(1024), 1, QString::fromStdString(Numbered(1024))},
        ChunkCase{"ChunkAndRest", Numbered(1500), 2, QString::fromStdString(Numbered(1500).substr(1024))},
        ChunkCase{"TwoFullChunks", Numbered(2048), 2, QString::fromStdString(Numbered(2048).substr(1024))},
        ChunkCase{"ThreeChunks", Numbered(2049), 3, QString::fromStdString(Numbered(2049).substr(2048))},
        ChunkCase{"AccentedLetters", "Vid\xc3\xa9o \xc3\xbc \xe6\x97\xa5", 1, QStringLiteral("Vid\u00e9o \u00fc \u65e5")}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PipeReaderFixture, NulEndsTheChunksText)
{
    RunToEnd("out 30f (12%)\\0 hidden part\n", 22);
    const PipeReadResult result = ReadPipeChunks(Output(), 1024);
    EXPECT_EQ(result.Reads, 1);
    EXPECT_EQ(result.Text, QStringLiteral("30f (12%)"));
}

TEST_F(PipeReaderFixture, NulInLastChunkHidesOnlyItsOwnRest)
{
    // The longer first chunk must not show through behind the shorter last one.
    const std::string first = Numbered(1024);
    RunToEnd("out " + first + "tail\\0rest\n", 1024 + 9);
    const PipeReadResult result = ReadPipeChunks(Output(), 1024);
    EXPECT_EQ(result.Reads, 2);
    EXPECT_EQ(result.Text, QStringLiteral("tail"));
    EXPECT_EQ(result.All, QString::fromStdString(first) + "tail");
}

TEST_F(PipeReaderFixture, NothingWaitingIssuesNoRead)
{
    RunToEnd("exit 0\n", 0);
    const PipeReadResult result = ReadPipeChunks(Output(), 1024);
    EXPECT_EQ(result.Reads, 0);
    EXPECT_TRUE(result.Text.isEmpty());
}

TEST_F(PipeReaderFixture, RunningChildWithNothingWrittenDoesNotBlock)
{
    const std::string gate = folder.File("gate");
    const std::string planPath = folder.File("converter.plan");
    test::WriteTestFile(planPath, "out first\nwait-file " + gate + "\nout second\n");
    ASSERT_TRUE(child->Start(test::FakeCommand(planPath), test::ConverterOptions()));
    ASSERT_TRUE(test::WaitUntil([&] { return BytesWaiting(Output()) == 5; }));
    EXPECT_EQ(ReadPipeChunks(Output(), 1024).Text, QStringLiteral("first"));
    // The child is still waiting for the gate: a read now would never return.
    const PipeReadResult idle = ReadPipeChunks(Output(), 1024);
    EXPECT_EQ(idle.Reads, 0);
    test::WriteTestFile(gate, "");
    ASSERT_TRUE(test::WaitUntil([&] { return BytesWaiting(Output()) == 6; }));
    EXPECT_EQ(ReadPipeChunks(Output(), 1024).Text, QStringLiteral("second"));
    EXPECT_EQ(test::WaitForExit(*child), 0);
}

TEST(PipeReader, NoPipeHasNothingWaiting)
{
    EXPECT_EQ(BytesWaiting(-1), 0u);
    const PipeReadResult result = ReadPipeChunks(-1, 1024);
    EXPECT_EQ(result.Reads, 0);
    EXPECT_TRUE(result.Text.isEmpty());
}

// A captured converter run replayed through the pipe all at once: its last chunk is the text, and
// all of it is there.
TEST_F(PipeReaderFixture, ReplayedCaptureShowsItsLastChunk)
{
    const std::string capture = std::string(CLIPORA_TEST_DATA) + "ffmpeg-5.1-mp3-output.txt";
    const std::string bytes = test::ReadAll(capture);
    ASSERT_EQ(bytes.size(), 3301u);
    RunToEnd("cat " + capture + "\n", 3301);
    const PipeReadResult result = ReadPipeChunks(Output(), 1024);
    EXPECT_EQ(result.Reads, 4);
    EXPECT_EQ(result.Text, QString::fromLocal8Bit(bytes.substr(3072)));
    EXPECT_EQ(result.All, QString::fromLocal8Bit(bytes));
}

}  // namespace
}  // namespace clipora
