// A row of local files converting several at once in the real window, with the fake converter: the
// log reads as one file after another; Stop ends every conversion and leaves nothing; two outputs of
// one title at once get two names; the room check counts what the conversions under way will still
// write.
#include "app/IniFile.h"
#include "media/FreeSpace.h"
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <csignal>
#include <optional>

namespace clipora {
namespace {

using test::FormFixture;

class ParallelRowTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        TmpDir.emplace(Temp.path());
        Form->OpenRadioButton->setChecked(true);
        Form->AudioCheckBox->setChecked(false);
        Form->FolderEdit->setText(Output.path());
        Tools.SetPlan("clipora-probe", "exit 2\n");
    }

    void TearDown() override
    {
        // A converter that still waits is let go, should a test have ended early.
        test::WriteTestFile(Go());
        FormFixture::TearDown();
        TmpDir.reset();
    }

    // At most `atOnce` files of a row convert at once.
    void AtOnce(int atOnce)
    {
        IniFile ini(Tools.Path() + SettingsFileName);
        ini.WriteInteger(QStringLiteral("convert"), QStringLiteral("parallel"), atOnce);
        ini.Save();
    }

    // Local files of these names in folders of their own, typed into the Open box as one row.
    void Choose(const QStringList& names)
    {
        QStringList quoted;
        for (const QString& name : names) {
            const QString folder = Inputs.path() + "/" + QString::number(quoted.size());
            QDir().mkpath(folder);
            quoted << '"' + test::WriteTestFile(folder + "/" + name) + '"';
        }
        Form->OpenEdit->setText(quoted.join(' '));
    }

    // The fake FFmpeg: each run tells its number in a file named after its output, waits until the
    // test lets them go, then writes its output.
    void ConvertersWaitForTheTest(const QStringList& outputs)
    {
        QString plan;
        for (const QString& output : outputs)
            plan += "for-output " + output + " pid " + Report(output) + "\n";
        Tools.SetPlan("ffmpeg", plan + "wait-file " + Go() + "\noutput 100\n");
    }

    QString Report(const QString& output) const { return Reports.path() + "/" + QString(output).remove('/') + ".pid"; }
    QString Go() const { return Reports.path() + "/go"; }
    // The converters that have told their numbers and still run.
    int Running(const QStringList& outputs) const
    {
        int running = 0;
        for (const QString& output : outputs) {
            const pid_t pid = test::PidFromFile(Report(output));
            running += pid > 0 && !test::ProcessGone(pid) ? 1 : 0;
        }
        return running;
    }

    QStringList ConvertRow()
    {
        Form->ConvertButton->click();
        EXPECT_TRUE(WaitForJobEnd(30000)) << Form->Log.Text().toStdString();
        EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
        return Form->Log.Lines();
    }

    QTemporaryDir Temp;
    QTemporaryDir Inputs;
    QTemporaryDir Reports;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
};

// Three files convert at once, the fourth once a place is free; the log is the very log of the
// same row converted one file after another.
TEST_F(ParallelRowTest, ThreeFilesConvertAtOnceAndAreToldFileAfterFile)
{
    const QStringList names = {"a.avi", "b.avi", "c.avi", "d.avi"};
    const QStringList outputs = {"/a.mp4", "/b.mp4", "/c.mp4", "/d.mp4"};
    Choose(names);
    ConvertersWaitForTheTest(outputs);
    test::WriteTestFile(Go());
    AtOnce(1);
    const QStringList oneAfterAnother = ConvertRow();
    ASSERT_FALSE(oneAfterAnother.isEmpty());
    ASSERT_EQ(oneAfterAnother.last(), "Converted 4 of 4 files.");
    for (const QString& made : QDir(Output.path()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::remove(Output.filePath(made)));
    for (const QString& output : outputs)
        QFile::remove(Report(output));
    QFile::remove(Go());

    AtOnce(3);
    Form->ConvertButton->click();
    ASSERT_TRUE(test::RunUntil([&] { return Running(outputs.mid(0, 3)) == 3; })) << Form->Log.Text().toStdString();
    EXPECT_FALSE(QFile::exists(Report(outputs.at(3)))) << "a fourth converter ran beside three";
    EXPECT_FALSE(Form->Log.Lines().contains("File 2 of 4: b.avi")) << Form->Log.Text().toStdString();
    test::WriteTestFile(Go());
    ASSERT_TRUE(WaitForJobEnd(30000)) << Form->Log.Text().toStdString();
    EXPECT_EQ(Form->Log.Lines(), oneAfterAnother);
    EXPECT_EQ(QDir(Output.path()).entryList(QDir::Files), (QStringList{"a.mp4", "b.mp4", "c.mp4", "d.mp4"}));
}

// Stop with three conversions running ends every one of them at once: no process, no partial
// output and no job's folder is left.
TEST_F(ParallelRowTest, StopWithThreeConversionsRunningLeavesNothing)
{
    const QStringList outputs = {"/a.mp4", "/b.mp4", "/c.mp4"};
    Choose({"a.avi", "b.avi", "c.avi"});
    Tools.SetPlan("ffmpeg", "for-output /a.mp4 pid " + Report("/a.mp4") + "\nfor-output /b.mp4 pid " + Report("/b.mp4") +
                                "\nfor-output /c.mp4 pid " + Report("/c.mp4") + "\noutput 50\nsleep 60000\n");
    AtOnce(3);
    Form->ConvertButton->click();
    ASSERT_TRUE(test::RunUntil([&] { return Running(outputs) == 3; })) << Form->Log.Text().toStdString();
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(2000));
    EXPECT_EQ(Form->Log.Lines().mid(Form->Log.Lines().size() - 2), (QStringList{"Stopped.", ""}));
    EXPECT_TRUE(test::RunUntil([&] { return JobChildren().isEmpty() && Running(outputs) == 0; }, 2000))
        << "a converter of the row outlived the stop";
    EXPECT_TRUE(test::RunUntil([&] { return test::EntriesBelow(Output.path()).isEmpty(); }, 2000))
        << test::EntriesBelow(Output.path()).join(", ").toStdString();
    EXPECT_TRUE(test::RunUntil([&] { return test::EntriesBelow(Temp.path()).isEmpty(); }, 2000))
        << test::EntriesBelow(Temp.path()).join(", ").toStdString();
}

// Two files of one title converting at once each get a name of their own; neither overwrites.
TEST_F(ParallelRowTest, TwoOutputsOfOneTitleAtOnceGetTwoNames)
{
    Choose({"clip.avi", "clip.avi"});
    // "clip (1).mp4" holds "(1)"; "clip.mp4" holds "/clip.mp4".
    ConvertersWaitForTheTest({"/clip.mp4", "(1)"});
    AtOnce(2);
    Form->ConvertButton->click();
    ASSERT_TRUE(test::RunUntil([&] { return Running({"/clip.mp4", "(1)"}) == 2; })) << Form->Log.Text().toStdString();
    test::WriteTestFile(Go());
    const QStringList log = (WaitForJobEnd(30000), Form->Log.Lines());
    EXPECT_EQ(QDir(Output.path()).entryList(QDir::Files, QDir::Name), (QStringList{"clip (1).mp4", "clip.mp4"}));
    EXPECT_EQ(log.filter("Output video file: ").size(), 2) << log.join(" | ").toStdString();
    EXPECT_EQ(log.last(), "Converted 2 of 2 files.");
}

// Three long recordings at once into a folder whose volume has room for two of them: the first two
// take their room before either has written much, and the third is refused before it writes, its
// box shown in its turn.
TEST_F(ParallelRowTest, AVolumeWithRoomForTwoOfThreeRefusesTheThirdBeforeItWrites)
{
    const std::optional<std::int64_t> free = FolderFreeBytes(Output.path());
    ASSERT_TRUE(free && *free > 0);
    // Each estimated at 40 % of what the volume has free.
    const double seconds = static_cast<double>(*free) * 0.4 / static_cast<double>(EstimatedOutputBytes(1, false));
    Tools.SetPlan("clipora-probe",
                  QStringLiteral("out {\"streams\": [{\"codec_type\": \"video\", \"codec_name\": \"h264\", \"width\": 640, "
                                 "\"height\": 360}, {\"codec_type\": \"audio\", \"codec_name\": \"aac\"}], "
                                 "\"format\": {\"duration\": \"%1\"}}\n")
                      .arg(seconds, 0, 'f', 6));
    const QStringList outputs = {"/a.mp4", "/b.mp4", "/c.mp4"};
    Choose({"a.avi", "b.avi", "c.avi"});
    ConvertersWaitForTheTest(outputs);
    AtOnce(3);
    Form->ConvertButton->click();
    ASSERT_TRUE(test::RunUntil([&] { return Running(outputs.mid(0, 2)) == 2; })) << Form->Log.Text().toStdString();
    // The third has had every chance to start by the time its turn comes, and did not.
    test::WriteTestFile(Go());
    ASSERT_TRUE(WaitForJobEnd(30000)) << Form->Log.Text().toStdString();
    EXPECT_FALSE(QFile::exists(Report(outputs.at(2)))) << "the third converter ran";
    EXPECT_EQ(QDir(Output.path()).entryList(QDir::Files, QDir::Name), (QStringList{"a.mp4", "b.mp4"}));
    ASSERT_EQ(Desk.Messages.size(), 1) << Desk.Messages.join(" | ").toStdString();
    EXPECT_TRUE(Desk.Messages.first().startsWith("Not enough free space in the output folder: ")) << Desk.Messages.first().toStdString();
    EXPECT_EQ(Form->Log.Last(), "Converted 2 of 3 files.");
}

}  // namespace
}  // namespace clipora
