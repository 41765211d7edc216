// The prober's word in the real window, with fake tools: the FFmpeg form that fits the source, the
// MP3 refused for a source without sound, and a prober that fails or hangs, after which the job
// goes on as it always did while the window stays alive.
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <optional>
#include <vector>

namespace clipora {
namespace {

using namespace std::chrono_literals;
using test::FormFixture;
using A = FormTestAccess;

QString CapturedAnswer(const QString& name)
{
    return "cat " + QStringLiteral(CLIPORA_TEST_DATA) + name + "\n";
}

class SourceProbingTest : public FormFixture {
protected:
    void SetUp() override
    {
        ProbeTimeLimit = 700ms;
        FormFixture::SetUp();
        TmpDir.emplace(Temp.path());
        Form->OpenRadioButton->setChecked(true);
        Form->FolderEdit->setText(Output.path());
    }

    void TearDown() override
    {
        FormFixture::TearDown();
        TmpDir.reset();
    }

    // Runs a local job on `fileName` to its end; gives the arguments the fake FFmpeg received,
    // or nothing when it never ran.
    std::optional<QStringList> Convert(const QString& fileName, bool mp3)
    {
        QFile::remove(ArgsFile());
        Tools.SetPlan("ffmpeg", "args " + ArgsFile() + "\noutput 100\n");
        Tools.SetPlan("mencoder", "output 100\n");
        Form->OpenEdit->setText(test::WriteTestFile(Inputs.path() + "/" + fileName));
        Form->AudioCheckBox->setChecked(mp3);
        Form->ConvertButton->click();
        EXPECT_TRUE(WaitForJobEnd(20000));
        if (!QFile::exists(ArgsFile()))
            return std::nullopt;
        QList<QByteArray> argv = test::ReadAll(ArgsFile()).split('\0');
        argv.removeLast();
        QStringList received;
        for (const QByteArray& argument : argv)
            received << QString::fromUtf8(argument);
        return received;
    }

    QString ArgsFile() const { return Reports.path() + "/ffmpeg.args"; }

    QTemporaryDir Temp;
    QTemporaryDir Inputs;
    QTemporaryDir Reports;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
};

struct ProbedSource {
    const char* Case;
    QString ProberPlan;
    QString FileName;
    QStringList (*Form)(const QString& app, const QString& in, const QString& out, const QString& title);
};

TEST_F(SourceProbingTest, TheFfmpegFormFitsWhatTheProberFound)
{
    const std::vector<ProbedSource> sources = {
        {"picture and sound", CapturedAnswer("ffprobe-5.1-two-audio-tracks.json"), "movie.mkv", &FfmpegPspForm},
        {"picture only", CapturedAnswer("ffprobe-5.1-video-without-sound.json"), "muted.mp4", &FfmpegPspSilentForm},
        {"sound only", CapturedAnswer("ffprobe-5.1-mp3.json"), "song.mp3",
         [](const QString& a, const QString& i, const QString& o, const QString& t) {
             return FfmpegPspStillForm(a, i, o, t, false, 3.030204);
         }},
        {"sound and a cover", CapturedAnswer("ffprobe-5.1-mp3-with-cover.json"), "cover.mp3",
         [](const QString& a, const QString& i, const QString& o, const QString& t) {
             return FfmpegPspStillForm(a, i, o, t, true, 3.030204);
         }},
        {"the prober fails", "err Invalid data found when processing input\nexit 1\n", "odd.avi", &FfmpegPspForm},
        {"the prober talks nonsense", "out Input #0, avi, from 'odd.avi':\n", "odd.avi", &FfmpegPspForm},
    };
    for (const ProbedSource& source : sources) {
        SCOPED_TRACE(source.Case);
        Tools.SetPlan("ffprobe", source.ProberPlan);
        const std::optional<QStringList> argv = Convert(source.FileName, false);
        ASSERT_TRUE(argv);
        const QString input = Inputs.path() + "/" + source.FileName;
        // The local file's base name is the title the PSP shows.
        const QString title = QFileInfo(source.FileName).completeBaseName();
        const QString output = OutFolder() + title + ".mp4";
        EXPECT_EQ(*argv, source.Form(Tools.Path(), input, output, title));
        EXPECT_EQ(Form->Log.Last(), "Output video file: " + output);
        QFile::remove(output);
    }
}

TEST_F(SourceProbingTest, AnMp3OfASourceWithoutSoundIsRefusedInTwoLinesAndLeavesNothing)
{
    Tools.SetPlan("ffprobe", CapturedAnswer("ffprobe-5.1-video-without-sound.json"));
    for (const QString& fileName : {QString("muted.mp4"), QString("muted.flv")}) {
        SCOPED_TRACE(fileName.toStdString());
        EXPECT_FALSE(Convert(fileName, true)) << "FFmpeg ran for an MP3 of nothing";
        const QStringList log = Form->Log.Lines();
        ASSERT_GE(log.size(), 2);
        EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"The source has no audio.", "Can't create output file."}));
        EXPECT_TRUE(Form->FolderEdit->isEnabled());
        EXPECT_TRUE(Form->OpenEdit->isEnabled());
        EXPECT_FALSE(A::ConverterStarted(*Form));
        EXPECT_EQ(test::EntriesBelow(Output.path()), QStringList{});
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "the AVI of the Flash video stayed";
    }
}

TEST_F(SourceProbingTest, AProberThatHangsIsGivenUpAndTheWindowLivesMeanwhile)
{
    Tools.SetPlan("ffprobe", "sleep 60000\n");
    int turns = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++turns; });
    clock.start(50);
    const std::optional<QStringList> argv = Convert("clip.avi", false);

    ASSERT_TRUE(argv);
    EXPECT_EQ(*argv, FfmpegPspForm(Tools.Path(), Inputs.path() + "/clip.avi", OutFolder() + "clip.mp4", "clip"));
    EXPECT_GE(turns, 5) << "the window's own events did not run while the prober hung";
    EXPECT_EQ(A::ToolPid(*Form), 0) << "the prober was left running";
    EXPECT_EQ(Form->Log.Last(), "Output video file: " + OutFolder() + "clip.mp4");
}

TEST(SourceProbingLimit, TheProberIsGivenTenSeconds)
{
    EXPECT_EQ(FormEnvironment{}.ProbeTimeLimit, std::chrono::milliseconds(10000));
}

TEST_F(SourceProbingTest, AFirstConverterThatFailsBeforeTheProberAnswersDoesNotEndTheJob)
{
    // FFmpeg starts with the form for a picture and sound and fails at once on a video without
    // sound; the prober answers later. The job must go on with the form that fits, not end.
    Tools.SetPlan("ffprobe", "sleep 400\n" + CapturedAnswer("ffprobe-5.1-video-without-sound.json"));
    Tools.SetPlan("ffmpeg", "need-arg anullsrc=channel_layout=stereo:sample_rate=48000\noutput 100\n");
    Tools.SetPlan("mencoder", "output 100\n");
    for (const QString& fileName : {QString("muted.mp4"), QString("muted.flv")}) {
        SCOPED_TRACE(fileName.toStdString());
        Form->OpenEdit->setText(test::WriteTestFile(Inputs.path() + "/" + fileName));
        Form->AudioCheckBox->setChecked(false);
        Form->ConvertButton->click();
        ASSERT_TRUE(WaitForJobEnd(20000));
        const QString output = OutFolder() + "muted.mp4";
        EXPECT_EQ(Form->Log.Last(), "Output video file: " + output) << Form->Log.Lines().join(" | ").toStdString();
        EXPECT_EQ(test::EntriesBelow(Output.path()), QStringList{"muted.mp4"});
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
        QFile::remove(output);
    }
}

}  // namespace
}  // namespace clipora
