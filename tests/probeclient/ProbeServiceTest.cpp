// The program's kept prober with the fake clipora-probe: a prober that fails a question costs that
// question only, questions wait their turn without their limit running, a question given up is
// never answered nor waited for, and FFmpeg's own prober stands in where there is no clipora-probe.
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

    // Asks about `path`; the answer lands in the returned record.
    std::shared_ptr<Answer> Ask(const QString& path, ProbeTicket& ticket, std::chrono::milliseconds limit = 5000ms,
                                const test::ToolFolder* tools = nullptr)
    {
        auto answer = std::make_shared<Answer>();
        ticket = Service->Ask((tools ? tools : &Tools)->Path(), path, limit, Files.path(),
                              [answer, this](const std::optional<SourceStreams>& streams) {
                                  EXPECT_FALSE(answer->Came) << "answered twice";
                                  answer->Came = true;
                                  answer->Streams = streams;
                                  Order.push_back(streams ? streams->Seconds.value_or(0) : -1);
                              });
        return answer;
    }

    bool Gone(pid_t pid) const { return test::ProcessGone(pid) && !test::ChildrenOfThisProcess().contains(pid); }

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

}  // namespace
}  // namespace clipora
