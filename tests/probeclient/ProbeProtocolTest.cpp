// The real clipora-probe as the kept prober speaks with it: each question two netstrings, however
// its bytes arrive; each answer one line on descriptor 3, and nothing on its standard output, which
// is the null device; a path holding a NUL is one question with an answer of its own; input out of
// step ends it without an answer.
#include "media/InputFormats.h"
#include "media/SourceProbe.h"
#include "probeclient/ProbeServer.h"
#include "process/ChildProcess.h"
#include "process/HelperTool.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"
#include "support/ToolFolder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace clipora {
namespace {

using namespace std::chrono_literals;

class ProbeProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Song = Folder.filePath("song.mp3");
        const HelperToolResult made = RunHelperTool(
            {Tools.Path() + "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=d=1", "-c:a", "libmp3lame", Song},
            {60s, {}}, {});
        ASSERT_TRUE(made.End == HelperToolEnd::Exited && made.ExitCode == 0);
        ChildOptions options;
        options.InputWritten = true;
        options.AnswerPipe = true;
        options.MergedOutput = true;
        ASSERT_TRUE(Prober.Start({ProbeServer::ProgramIn(Tools.Path())}, options));
    }

    // The next `count` answer lines, each without its newline; fewer when the answers end first.
    QList<QByteArray> Answers(int count)
    {
        QByteArray bytes;
        test::RunUntil([&] {
            bytes += Prober.Read(2);
            return bytes.count('\n') >= count || Prober.AtEnd(2);
        }, 60000);
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast();
        return lines;
    }

    const QString Formats = InputFormats(InputOrigin::Download, QString());
    test::ToolFolder Tools{test::ToolFolder::Tools::Real};
    QTemporaryDir Folder;
    QString Song;
    ChildProcess Prober;
};

TEST_F(ProbeProtocolTest, AQuestionIsAnsweredOnceOnItsOwnDescriptorHoweverItsBytesArrive)
{
    const QByteArray question = ProbeServer::Question(Formats, Song);
    // In single bytes, with the prober reading each as it comes.
    for (const char byte : question)
        ASSERT_TRUE(Prober.WriteInput(QByteArray(1, byte)));
    // Two at once in one write.
    ASSERT_TRUE(Prober.WriteInput(question + question));
    const QList<QByteArray> answers = Answers(3);
    ASSERT_EQ(answers.size(), 3);
    for (const QByteArray& answer : answers) {
        const std::optional<SourceStreams> streams = ParseProbeOutput(answer);
        ASSERT_TRUE(streams) << answer.toStdString();
        EXPECT_TRUE(streams->Audio);
    }
    EXPECT_EQ(QFile::symLinkTarget(QString("/proc/%1/fd/1").arg(Prober.ProcessId())), "/dev/null")
        << "the prober's standard output is not the null device";
    // Nothing came on its standard output and error while it answered.
    EXPECT_EQ(Prober.Read(0), QByteArray());
}

TEST_F(ProbeProtocolTest, APathHoldingANulIsOneQuestionWithAnAnswerOfItsOwn)
{
    // The part before the NUL names a real file: the answer must not be that file's.
    const QString joined = Song + QChar(0) + Folder.filePath("other.mp3");
    ASSERT_TRUE(Prober.WriteInput(ProbeServer::Question(Formats, joined) + ProbeServer::Question(Formats, Song)));
    const QList<QByteArray> answers = Answers(2);
    ASSERT_EQ(answers.size(), 2);
    EXPECT_FALSE(ParseProbeOutput(answers[0])) << answers[0].toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(answers[0]).object().contains("error")) << answers[0].toStdString();
    const std::optional<SourceStreams> song = ParseProbeOutput(answers[1]);
    ASSERT_TRUE(song) << answers[1].toStdString();
    EXPECT_TRUE(song->Audio);
}

struct OutOfStep {
    const char* Case;
    QByteArray Bytes;
};

TEST(ProbeProtocol, InputOutOfStepEndsTheProberWithoutAnAnswer)
{
    const test::ToolFolder tools{test::ToolFolder::Tools::Real};
    const std::vector<OutOfStep> inputs = {
        {"a path ended by a NUL, as questions once were", QByteArray("/tmp/a.mp4\0", 11)},
        {"a length that is no number", "x:mov,1:a,"},
        {"a netstring without its end", "3:mov;4:/a/b,"},
        {"a length with a leading zero", "03:mov,"},
        {"a length beyond any path", "99999999:"},
    };
    for (const OutOfStep& input : inputs) {
        SCOPED_TRACE(input.Case);
        ChildProcess prober;
        ChildOptions options;
        options.InputWritten = true;
        options.AnswerPipe = true;
        options.MergedOutput = true;
        ASSERT_TRUE(prober.Start({ProbeServer::ProgramIn(tools.Path())}, options));
        ASSERT_TRUE(prober.WriteInput(input.Bytes));
        QByteArray answers;
        ASSERT_TRUE(test::RunUntil(
            [&] {
                answers += prober.Read(2);
                return prober.Exited();
            },
            60000));
        EXPECT_EQ(prober.ExitCode(), 2);
        answers += prober.Read(2);
        EXPECT_EQ(answers, QByteArray());
    }
}

}  // namespace
}  // namespace clipora
