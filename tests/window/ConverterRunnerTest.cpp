// Starting converters from the window: the start line, the controls around a start, a start that
// fails, names that a command string would have split, and no descriptors left behind.
#include "support/FormFixture.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <fcntl.h>

namespace clipora {
namespace {

using test::FormFixture;
using A = FormTestAccess;

// Runs conversions against fake tools whose plans are set before the click, and looks at the
// window during and after the start: its log and controls, the converter's arguments and the open
// descriptors. Inputs lie in a folder of their own, so whatever appears in the output folder comes
// from the job or the test's argument file.
class ConverterRunnerTest : public FormFixture {
protected:
    // FFmpeg's file is there, so the tool check passes, but it cannot be run.
    void BreakFfmpeg()
    {
        // QFile::copy does not overwrite, so the old file has to go first. Taking the execute
        // permission from a copy leaves the shared fake converter runnable.
        QFile::remove(Tools.Path() + "ffmpeg");
        ASSERT_TRUE(QFile::copy(CLIPORA_FAKE_CONVERTER, Tools.Path() + "ffmpeg"));
        QFile::setPermissions(Tools.Path() + "ffmpeg", QFile::ReadOwner | QFile::WriteOwner);
    }

    QString Input(const QString& name) { return test::WriteTestFile(Inputs.path() + "/" + name); }

    QTemporaryDir Inputs;
};

TEST_F(ConverterRunnerTest, StartLineNamesTheKindOfStageAndComesBeforeTheBoxOfAFailedStart)
{
    struct Case {
        bool Mp3;
        QString Line;
    };
    Tools.SetPlan("clipora-probe", "exit 2\n");
    BreakFfmpeg();
    for (const Case& c : {Case{true, "Start convert audio ..."}, Case{false, "Start convert video ..."}}) {
        SCOPED_TRACE(c.Line.toStdString());
        QStringList inBox;
        bool disabledInBox = false;
        // Called while the box is open, the only moment at which the order shows: once the job has
        // ended, the log and controls would look the same had the line come after the box.
        Desk.WhileMessageOpen = [&] {
            inBox = Form->Log.Lines();
            disabledInBox = !Form->FolderEdit->isEnabled();
        };
        ClickConvert(Input("clip.avi"), c.Mp3);
        ASSERT_TRUE(WaitForJobEnd(10000));
        // takeLast also removes the message, so the second case does not find the box of the
        // first.
        EXPECT_EQ(Desk.Messages.takeLast(), "Can't start convert process.");
        EXPECT_EQ(inBox, QStringList{c.Line});
        EXPECT_TRUE(disabledInBox) << "the controls came back before the box was closed";
        EXPECT_EQ(Form->Log.Lines(), QStringList{c.Line});
        // Once the box is closed the controls are back, and nothing of the start is left.
        EXPECT_TRUE(Form->FolderEdit->isEnabled());
        EXPECT_TRUE(Form->OpenEdit->isEnabled());
        // Zero and -1 mean no process and no open pipe, so the failed start left neither in the
        // form.
        EXPECT_EQ(A::ConverterPid(*Form), 0);
        EXPECT_EQ(A::OutputFd(*Form), -1);
        EXPECT_TRUE(test::EntriesBelow(Output.path()).isEmpty()) << "the reserved name stayed";
    }
}

// The full argument list is compared, so a name split at a blank would show as extra entries. The
// second name, if split, would hand FFmpeg a "-y" and a "-i" of its own.
TEST_F(ConverterRunnerTest, NamesWithQuotesAndBlanksReachTheConverterWhole)
{
    const QString argsFile = OutFolder() + "args";
    Tools.SetPlan("clipora-probe", "exit 2\n");
    Tools.SetPlan("ffmpeg", "args " + argsFile + "\noutput 10\n");
    for (const QString& name : {QString("a \"quoted\" name"), QString("-y \"a title\" -i x")}) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(argsFile);
        const QString input = Input(name + ".avi");
        ClickConvert(input, true);
        ASSERT_TRUE(WaitForJobEnd(10000));
        QList<QByteArray> argv = test::ReadAll(argsFile).split('\0');
        argv.removeLast();
        QStringList received;
        for (const QByteArray& arg : argv)
            received.append(QString::fromUtf8(arg));
        // The output path uses the reduced base name, while the expected arguments are also given
        // the name as typed, quotes included.
        const QString output = OutFolder() + OutputBaseName(name) + ".mp3";
        EXPECT_EQ(received, FfmpegAudioForm(Tools.Path(), input, output, name));
        EXPECT_EQ(Form->Log.Last(), "Output audio file: " + output);
    }
}

TEST_F(ConverterRunnerTest, ManyStagesLeaveNoDescriptorsBehind)
{
    Tools.SetPlan("clipora-probe", "exit 2\n");
    Tools.SetPlan("ffmpeg", "out size= 1kB time=0\noutput 10\n");
    const QString input = Input("clip.avi");
    ClickConvert(input);
    ASSERT_TRUE(WaitForJobEnd(10000));
    // The baseline is taken after one full job, so descriptors opened once and kept do not count.
    // A single one lost per job would raise the count by ten below.
    const int afterFirst = test::OpenDescriptorCount();
    for (int i = 0; i < 10; ++i) {
        ClickConvert(input);
        ASSERT_TRUE(WaitForJobEnd(10000));
    }
    EXPECT_EQ(test::OpenDescriptorCount(), afterFirst);
}

TEST_F(ConverterRunnerTest, TheWindowsPipesCloseWithIt)
{
    Tools.SetPlan("clipora-probe", "exit 2\n");
    // The long sleep keeps the converter running, so its pipe is still open when the window is
    // destroyed.
    Tools.SetPlan("ffmpeg", "out size= 1kB time=0\nsleep 60000\n");
    ClickConvert(Input("clip.avi"));
    ASSERT_TRUE(WaitForConverterStart());
    // The number is saved now because the form cannot be asked once it is gone. fcntl with F_GETFD
    // then answers -1 for a closed descriptor.
    const int read = A::OutputFd(*Form);
    ASSERT_NE(::fcntl(read, F_GETFD), -1);
    const int before = test::OpenDescriptorCount();

    DestroyForm();
    EXPECT_EQ(::fcntl(read, F_GETFD), -1);
    EXPECT_LT(test::OpenDescriptorCount(), before);
}

}  // namespace
}  // namespace clipora
