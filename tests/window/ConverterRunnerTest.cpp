// Starting converters from the window: the start line, the controls around a start, a start that
// fails, names that a command string would have split, and no descriptors left behind.
#include "support/FormFixture.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <fcntl.h>

namespace clipora {
namespace {

using test::FormFixture;
using A = FormTestAccess;

class ConverterRunnerTest : public FormFixture {};

TEST_F(ConverterRunnerTest, StartLineNamesTheKindOfStageAndComesBeforeTheProcess)
{
    struct Case {
        bool Audio;
        QString Line;
    };
    for (const Case& c : {Case{true, "Start convert audio ..."}, Case{false, "Start convert video ..."}}) {
        SCOPED_TRACE(c.Line.toStdString());
        Form->Log.Clear();
        Desk.WhileMessageOpen = [&] { EXPECT_EQ(Form->Log.Lines(), QStringList{c.Line}); };
        A::StartConverter(*Form, {Tools.Path() + "no-such-tool"}, c.Audio);
        EXPECT_EQ(Desk.Messages.takeLast(), "Can't start convert process.");
        EXPECT_EQ(Form->Log.Lines(), QStringList{c.Line});
    }
}

TEST_F(ConverterRunnerTest, FailedStartShowsTheBoxThenGivesTheControlsBack)
{
    // The controls are off from the click on, as while any job runs.
    A::SetControlsEnabled(*Form, false);
    bool disabledWhileBoxOpen = false;
    Desk.WhileMessageOpen = [&] { disabledWhileBoxOpen = !Form->FolderEdit->isEnabled(); };
    A::StartConverter(*Form, {Tools.Path() + "no-such-tool"});
    EXPECT_TRUE(disabledWhileBoxOpen);
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
    EXPECT_TRUE(Form->OpenEdit->isEnabled());
    EXPECT_FALSE(Form->JobRunning());
}

TEST_F(ConverterRunnerTest, FailedStartLeavesNoConverterOnRecord)
{
    Tools.SetPlan("ffmpeg", "exit 0\n");
    A::StartConverter(*Form, {Tools.Path() + "ffmpeg"});
    ASSERT_GT(A::ConverterPid(*Form), 0);
    A::StartConverter(*Form, {Tools.Path() + "no-such-tool"});
    // The earlier stage ended with its converter: nothing of it is left to be read or signalled.
    EXPECT_EQ(A::ConverterPid(*Form), 0);
    EXPECT_EQ(A::OutputFd(*Form), -1);
    EXPECT_FALSE(Form->JobRunning());
}

TEST_F(ConverterRunnerTest, NamesWithQuotesAndBlanksReachTheConverterWhole)
{
    const QString argsFile = OutFolder() + "args";
    Tools.SetPlan("ffmpeg", "args " + argsFile + "\n");
    const QString input = OutFolder() + "a \"quoted\" name.avi";
    const QString output = OutFolder() + "out \" -y -i x \".mp4";
    const QString title = "-y \"a title\" -i x";
    A::StartConverter(*Form, FfmpegAudioForm(Tools.Path(), input, output, title));
    ASSERT_TRUE(test::RunUntil([&] { return QFile::exists(argsFile) && !A::ConverterStarted(*Form); }));
    QFile file(argsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> argv = file.readAll().split('\0');
    argv.removeLast();
    QStringList received;
    for (const QByteArray& arg : argv)
        received.append(QString::fromUtf8(arg));
    EXPECT_EQ(received, FfmpegAudioForm(Tools.Path(), input, output, title));
}

TEST_F(ConverterRunnerTest, ReadsWhatTheConverterPrintedInChunksOfTheBufferSize)
{
    Tools.SetPlan("ffmpeg", "out " + QString(1000, 'a') + "\nerr " + QString(500, 'b') + "\n");
    // No tick may take the output before the test reads it: neither the timer's nor one woken by
    // the converter's end.
    Form->Timer->stop();
    A::StartConverter(*Form, {Tools.Path() + "ffmpeg"});
    const QSignalBlocker quiet(A::Converter(*Form));
    ASSERT_TRUE(test::RunUntil([&] { return A::Converter(*Form)->Exited(); }));
    // 1500 bytes: a first chunk of 1024 (all the a's and the first b's), the result is the last 476.
    EXPECT_EQ(A::ReadPipeText(*Form, A::OutputFd(*Form)), QString(476, 'b'));
    EXPECT_EQ(A::ReadPipeText(*Form, A::OutputFd(*Form)), "");
}

TEST_F(ConverterRunnerTest, ManyStagesLeaveNoDescriptorsBehind)
{
    Tools.SetPlan("ffmpeg", "out size= 1kB time=0\n");
    A::StartConverter(*Form, {Tools.Path() + "ffmpeg"});
    const int afterFirst = test::OpenDescriptorCount();
    for (int i = 0; i < 30; ++i)
        A::StartConverter(*Form, {Tools.Path() + (i % 3 == 0 ? "no-such-tool" : "ffmpeg")});
    EXPECT_EQ(test::OpenDescriptorCount(), afterFirst);
}

TEST_F(ConverterRunnerTest, TheWindowsPipesCloseWithIt)
{
    Tools.SetPlan("ffmpeg", "out size= 1kB time=0\n");
    Form->Timer->stop();
    A::StartConverter(*Form, {Tools.Path() + "ffmpeg"});
    // Its end must not end the job before the window goes.
    A::Converter(*Form)->blockSignals(true);
    ASSERT_TRUE(test::RunUntil([&] { return A::Converter(*Form)->Exited(); }));
    const int read = A::OutputFd(*Form);
    ASSERT_NE(::fcntl(read, F_GETFD), -1);
    const int before = test::OpenDescriptorCount();

    DestroyForm();
    EXPECT_EQ(::fcntl(read, F_GETFD), -1);
    EXPECT_LT(test::OpenDescriptorCount(), before);
}

}  // namespace
}  // namespace clipora
