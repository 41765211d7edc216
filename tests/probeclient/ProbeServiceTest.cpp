// The program's kept prober with the fake clipora-probe: a prober that fails a question costs that
// question only, questions wait their turn without their limit running, a question given up is
// never answered nor waited for, and FFmpeg's own prober stands in where there is no clipora-probe.
// Each question says which readers may open its source; a path no prober can be handed whole is
// never asked about, and nothing the prober prints but its answers counts as one.
#include "probeclient/ProbeService.h"
#include "support/EventLoop.h"
#include "support/ProcessChecks.h"
#include "support/TestFiles.h"
#include "support/ToolFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace clipora {
namespace {

using namespace std::chrono_literals;

// What one question was answered with, once it was.
struct Answer {
    bool Came = false;
    std::optional<SourceStreams> Streams;
};

class ProbeServiceTest : public ::testing::Test {
protected:
    // A source whose answer, for a prober that prints its input ("cat-input"), says it lasts
    // `seconds`.
    QString Source(const QString& name, int seconds) const
    {
        return test::WriteTestFile(Files.filePath(name),
                                   QStringLiteral(R"({"streams": [{"codec_type": "audio", "sample_rate": "44100"}],)"
                                                  "\n" R"( "format": {"duration": "%1.000000"}})")
                                       .arg(seconds)
                                       .toUtf8());
    }

    QString Report(const QString& name) const { return Files.filePath(name); }

    // Asks about `path`, which the readers of `Formats` may open; the answer lands in the returned
    // record.
    std::shared_ptr<Answer> Ask(const QString& path, ProbeTicket& ticket, std::chrono::milliseconds limit = 5000ms,
                                const test::ToolFolder* tools = nullptr)
    {
        auto answer = std::make_shared<Answer>();
        ticket = Service->Ask((tools ? tools : &Tools)->Path(), path, Formats, limit, Files.path(),
                              [answer, this](const std::optional<SourceStreams>& streams) {
                                  EXPECT_FALSE(answer->Came) << "answered twice";
                                  answer->Came = true;
                                  answer->Streams = streams;
                                  Order.push_back(streams ? streams->Seconds.value_or(0) : -1);
                              });
        return answer;
    }

    bool Gone(pid_t pid) const { return test::ProcessGone(pid) && !test::ChildrenOfThisProcess().contains(pid); }

    // The fake prober reads the arguments as "-format_whitelist <readers> -i <path>".
    const QString Formats = QStringLiteral("mov,matroska");
    test::ToolFolder Tools;
    QTemporaryDir Files;
    // The seconds of each answer in the order they came; -1 for none.
    std::vector<double> Order;
    // Goes before the folders its prober runs from.
    std::unique_ptr<ProbeService> Service = std::make_unique<ProbeService>();
};

struct FailingProber {
    const char* Case;
    QString Plan;        // after "pid FILE"
    bool SameProber;     // the prober lives on for the next question
};

TEST_F(ProbeServiceTest, AQuestionTheProberFailsHasNoAnswerAndTheNextIsAnsweredAsItShouldBe)
{
    const QString endless = test::WriteTestFile(Files.filePath("endless"), QByteArray(ProbeService::AnswerLimit + 10, 'x'));
    const std::vector<FailingProber> probers = {
        {"it crashes", "kill\n", false},
        {"it exits", "exit 3\n", false},
        {"it hangs past the limit", "sleep 60000\n", false},
        {"its answer has no end", "cat " + endless + "\n", false},
        {"it talks nonsense", "out Input #0, avi, from 'odd.avi':\n", true},
    };
    const QString source = Source("clip.json", 7);
    for (const FailingProber& prober : probers) {
        SCOPED_TRACE(prober.Case);
        const QString pidFile = Report(QString("failing-%1.pid").arg(&prober - probers.data()));
        Tools.SetPlan("clipora-probe", "pid " + pidFile + "\n" + prober.Plan);
        ProbeTicket ticket;
        const std::shared_ptr<Answer> failed = Ask(source, ticket, 1000ms);
        ASSERT_TRUE(test::RunUntil([&] { return failed->Came; }));
        EXPECT_FALSE(failed->Streams);
        const pid_t first = test::PidFromFile(pidFile);
        ASSERT_GT(first, 0);
        if (!prober.SameProber) {
            EXPECT_TRUE(test::RunUntil([&] { return Gone(first); })) << "the failed prober was left";
        }

        const QString nextPidFile = pidFile + ".next";
        Tools.SetPlan("clipora-probe", "pid " + nextPidFile + "\ncat-input\n");
        const std::shared_ptr<Answer> next = Ask(source, ticket);
        ASSERT_TRUE(test::RunUntil([&] { return next->Came; }));
        ASSERT_TRUE(next->Streams);
        EXPECT_EQ(next->Streams->Seconds, 7.0);
        EXPECT_EQ(test::PidFromFile(nextPidFile) == first, prober.SameProber);
    }
}

TEST_F(ProbeServiceTest, QuestionsAreAnsweredInTurnEachWithinItsOwnLimitFromWhenItReachesTheProber)
{
    // Three questions of 500 ms each at once: the last is answered 1.5 s after it was asked, which
    // is past the limit, but only 0.5 s after it reached the prober.
    Tools.SetPlan("clipora-probe", "pid " + Report("prober.pid") + "\nsleep 500\ncat-input\n");
    std::vector<ProbeTicket> tickets(3);
    std::vector<std::shared_ptr<Answer>> answers;
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    for (int i = 0; i < 3; ++i)
        answers.push_back(Ask(Source(QString("clip%1.json").arg(i), i + 1), tickets[i], 1200ms));
    EXPECT_EQ(tickets[1].ProcessId(), 0) << "a question waiting its turn has a process";
    const pid_t prober = Service->ServerId();
    EXPECT_EQ(tickets[0].ProcessId(), prober);
    ASSERT_TRUE(test::RunUntil([&] { return answers[2]->Came; }));
    EXPECT_GE(sinceAsked.elapsed(), 1500);
    EXPECT_EQ(Order, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Service->ServerId(), prober) << "the prober was started again";
    EXPECT_EQ(test::PidFromFile(Report("prober.pid")), prober);
}

TEST_F(ProbeServiceTest, AQuestionGivenUpIsNeverAnsweredAndThoseBehindItDoNotWaitForIt)
{
    Tools.SetPlan("clipora-probe", "pid " + Report("hanging.pid") + "\nsleep 60000\n");
    ProbeTicket hanging, kept, givenUp, last;
    const std::shared_ptr<Answer> hangingAnswer = Ask(Source("hanging.json", 1), hanging);
    ASSERT_TRUE(test::RunUntil([&] { return test::PidFromFile(Report("hanging.pid")) > 0; }));
    const pid_t hangingPid = test::PidFromFile(Report("hanging.pid"));
    EXPECT_EQ(hanging.ProcessId(), hangingPid);

    Tools.SetPlan("clipora-probe", "cat-input\n");
    const std::shared_ptr<Answer> keptAnswer = Ask(Source("kept.json", 2), kept);
    const std::shared_ptr<Answer> givenUpAnswer = Ask(Source("given-up.json", 3), givenUp);
    const std::shared_ptr<Answer> lastAnswer = Ask(Source("last.json", 4), last);
    QElapsedTimer sinceGivenUp;
    sinceGivenUp.start();
    givenUp.GiveUp();
    hanging.GiveUp();
    // The question given up while it waited would have been answered before the last one.
    ASSERT_TRUE(test::RunUntil([&] { return lastAnswer->Came; }));
    EXPECT_LT(sinceGivenUp.elapsed(), 4000) << "the questions behind waited for the one given up";
    EXPECT_FALSE(hangingAnswer->Came);
    EXPECT_FALSE(givenUpAnswer->Came);
    EXPECT_EQ(Order, (std::vector<double>{2, 4}));
    EXPECT_TRUE(test::RunUntil([&] { return Gone(hangingPid); })) << "the prober of the question given up was left";
}

TEST_F(ProbeServiceTest, WithoutCliporaProbeFfmpegsProberAnswersEachQuestionWithARunOfItsOwn)
{
    ASSERT_TRUE(QFile::remove(Tools.Path() + "clipora-probe"));
    Tools.SetPlan("ffprobe", "pid " + Report("first.pid") + "\ncat-input\n");
    ProbeTicket first, second, hanging;
    const std::shared_ptr<Answer> firstAnswer = Ask(Source("first.json", 5), first);
    ASSERT_TRUE(test::RunUntil([&] { return firstAnswer->Came; }));
    Tools.SetPlan("ffprobe", "pid " + Report("second.pid") + "\ncat-input\n");
    const std::shared_ptr<Answer> secondAnswer = Ask(Source("second.json", 6), second);
    ASSERT_TRUE(test::RunUntil([&] { return secondAnswer->Came; }));
    EXPECT_EQ(Order, (std::vector<double>{5, 6}));
    EXPECT_NE(test::PidFromFile(Report("first.pid")), test::PidFromFile(Report("second.pid")));
    EXPECT_EQ(Service->ServerId(), 0);

    Tools.SetPlan("ffprobe", "pid " + Report("hanging.pid") + "\nsleep 60000\n");
    const std::shared_ptr<Answer> hangingAnswer = Ask(Source("hanging.json", 7), hanging, 500ms);
    ASSERT_TRUE(test::RunUntil([&] { return hangingAnswer->Came; }));
    EXPECT_FALSE(hangingAnswer->Streams);
    const pid_t hangingPid = test::PidFromFile(Report("hanging.pid"));
    ASSERT_GT(hangingPid, 0);
    EXPECT_TRUE(test::RunUntil([&] { return Gone(hangingPid); })) << "FFmpeg's prober was left hanging";
}

TEST_F(ProbeServiceTest, WithNoProberAtAllTheQuestionIsAnsweredWithNothingFromTheEventLoop)
{
    ASSERT_TRUE(QFile::remove(Tools.Path() + "clipora-probe"));
    ASSERT_TRUE(QFile::remove(Tools.Path() + "ffprobe"));
    ProbeTicket ticket;
    const std::shared_ptr<Answer> answer = Ask(Source("clip.json", 1), ticket);
    EXPECT_FALSE(answer->Came) << "answered from inside the question";
    ASSERT_TRUE(test::RunUntil([&] { return answer->Came; }));
    EXPECT_FALSE(answer->Streams);
}

TEST_F(ProbeServiceTest, PrepareStartsTheProberBeforeTheFirstQuestionAndAnotherFolderHasItsOwn)
{
    Tools.SetPlan("clipora-probe", "pid " + Report("first.pid") + "\ncat-input\n");
    Service->Prepare(Tools.Path());
    const pid_t prepared = Service->ServerId();
    ASSERT_GT(prepared, 0);
    EXPECT_TRUE(test::ChildrenOfThisProcess().contains(prepared));
    ProbeTicket ticket;
    const std::shared_ptr<Answer> answer = Ask(Source("clip.json", 3), ticket);
    ASSERT_TRUE(test::RunUntil([&] { return answer->Came; }));
    EXPECT_EQ(test::PidFromFile(Report("first.pid")), prepared);

    const test::ToolFolder other;
    other.SetPlan("clipora-probe", "pid " + Report("other.pid") + "\ncat-input\n");
    Service->Prepare(other.Path());
    EXPECT_NE(Service->ServerId(), prepared);
    EXPECT_TRUE(test::RunUntil([&] { return Gone(prepared); })) << "the first folder's prober was left";
    const std::shared_ptr<Answer> otherAnswer = Ask(Source("other.json", 4), ticket, 5000ms, &other);
    ASSERT_TRUE(test::RunUntil([&] { return otherAnswer->Came; }));
    EXPECT_EQ(test::PidFromFile(Report("other.pid")), Service->ServerId());
    EXPECT_EQ(Order, (std::vector<double>{3, 4}));
    Service.reset();
}

// What the question was written as, as the fake prober received it: "-format_whitelist", the
// readers, "-i" and the path.
QStringList ArgumentsIn(const QString& report)
{
    QStringList arguments = QString::fromUtf8(test::ReadAll(report)).split(QChar(0));
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast();
    return arguments.mid(1);
}

TEST_F(ProbeServiceTest, EachQuestionTellsTheProberWhichReadersMayOpenItsSourceWhicheverProberAnswers)
{
    const QString source = Source("clip.json", 4);
    Tools.SetPlan("clipora-probe", "args " + Report("kept.args") + "\ncat-input\n");
    ProbeTicket ticket;
    const std::shared_ptr<Answer> kept = Ask(source, ticket);
    ASSERT_TRUE(test::RunUntil([&] { return kept->Came; }));
    EXPECT_EQ(ArgumentsIn(Report("kept.args")), (QStringList{"-format_whitelist", Formats, "-i", source}));

    const test::ToolFolder withoutKept;
    ASSERT_TRUE(QFile::remove(withoutKept.Path() + "clipora-probe"));
    withoutKept.SetPlan("ffprobe", "args " + Report("one-shot.args") + "\ncat-input\n");
    const std::shared_ptr<Answer> oneShot = Ask(source, ticket, 5000ms, &withoutKept);
    ASSERT_TRUE(test::RunUntil([&] { return oneShot->Came; }));
    ASSERT_TRUE(oneShot->Streams);
    const QStringList arguments = ArgumentsIn(Report("one-shot.args"));
    EXPECT_EQ(arguments.mid(arguments.size() - 4), (QStringList{"-format_whitelist", Formats, "-i", source}));
}

// The answer that the source names other files is one a failing FFmpeg's prober gives too; any
// other error it fails with says nothing.
TEST_F(ProbeServiceTest, FfmpegsProberRefusingTheSourcesReaderSaysItNamesOtherFilesAndOtherFailuresSayNothing)
{
    ASSERT_TRUE(QFile::remove(Tools.Path() + "clipora-probe"));
    const QString source = Source("clip.json", 4);
    Tools.SetPlan("ffprobe", QString("out %1\nexit 1\n").arg(R"({"error": {"code": -22, "string": "Invalid argument"}})"));
    ProbeTicket ticket;
    const std::shared_ptr<Answer> refused = Ask(source, ticket);
    ASSERT_TRUE(test::RunUntil([&] { return refused->Came; }));
    ASSERT_TRUE(refused->Streams);
    EXPECT_TRUE(refused->Streams->NamesOtherFiles);

    Tools.SetPlan("ffprobe", QString("out %1\nexit 1\n").arg(R"({"error": {"code": -2, "string": "No such file"}})"));
    const std::shared_ptr<Answer> missing = Ask(source, ticket);
    ASSERT_TRUE(test::RunUntil([&] { return missing->Came; }));
    EXPECT_FALSE(missing->Streams);

    // Facts printed by a prober that then failed are no answer either.
    Tools.SetPlan("ffprobe", "cat-input\nexit 1\n");
    const std::shared_ptr<Answer> failed = Ask(source, ticket);
    ASSERT_TRUE(test::RunUntil([&] { return failed->Came; }));
    EXPECT_FALSE(failed->Streams);
}

// A path holding a NUL once reached the prober as two questions, and the question after it got
// the second one's answer. It is not asked about at all now: it has nothing, and the kept prober
// answers the questions behind it, each with its own file's answer.
TEST_F(ProbeServiceTest, APathHoldingANulHasNoAnswerAndTheQuestionsBehindItTheirOwnFromTheSameProber)
{
    Tools.SetPlan("clipora-probe", "pid " + Report("prober.pid") + "\ncat-input\n");
    const QString first = Source("first.json", 1);
    const QString joined = Source("half.json", 2) + QChar(0) + Source("other-half.json", 3);
    const QString last = Source("last.json", 4);
    std::vector<ProbeTicket> tickets(3);
    const std::shared_ptr<Answer> firstAnswer = Ask(first, tickets[0]);
    const std::shared_ptr<Answer> joinedAnswer = Ask(joined, tickets[1]);
    const std::shared_ptr<Answer> lastAnswer = Ask(last, tickets[2]);
    ASSERT_TRUE(test::RunUntil([&] { return firstAnswer->Came && joinedAnswer->Came && lastAnswer->Came; }));
    EXPECT_FALSE(joinedAnswer->Streams);
    EXPECT_EQ(Order, (std::vector<double>{1, -1, 4}));
    const pid_t prober = test::PidFromFile(Report("prober.pid"));
    EXPECT_GT(prober, 0);
    EXPECT_EQ(Service->ServerId(), prober) << "the kept prober was replaced";

    // Nor is FFmpeg's prober, whose argument would end at the NUL.
    const test::ToolFolder withoutKept;
    ASSERT_TRUE(QFile::remove(withoutKept.Path() + "clipora-probe"));
    withoutKept.SetPlan("ffprobe", "cat-input\n");
    Order.clear();
    const std::shared_ptr<Answer> oneShotJoined = Ask(joined, tickets[1], 5000ms, &withoutKept);
    const std::shared_ptr<Answer> oneShotLast = Ask(last, tickets[2], 5000ms, &withoutKept);
    ASSERT_TRUE(test::RunUntil([&] { return oneShotJoined->Came && oneShotLast->Came; }));
    EXPECT_EQ(Order, (std::vector<double>{-1, 4}));
}

// A library of the prober printing on its standard output (a codec's banner, a debugging line) must
// not pass for an answer, nor shift the answers after it by one.
TEST_F(ProbeServiceTest, WhatTheProberPrintsOnItsStandardOutputIsNoAnswer)
{
    const QString lie = R"({"streams": [{"codec_type": "video"}], "format": {"duration": "99.000000"}})";
    Tools.SetPlan("clipora-probe", "pid " + Report("prober.pid") + "\nstdout " + lie + "\\n\nerr noise\\n\ncat-input\n");
    std::vector<ProbeTicket> tickets(3);
    std::vector<std::shared_ptr<Answer>> answers;
    for (int i = 0; i < 3; ++i)
        answers.push_back(Ask(Source(QString("clip%1.json").arg(i), i + 1), tickets[i]));
    ASSERT_TRUE(test::RunUntil([&] { return answers[2]->Came; }));
    EXPECT_EQ(Order, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Service->ServerId(), test::PidFromFile(Report("prober.pid"))) << "the prober was replaced";
}

}  // namespace
}  // namespace clipora
