// The prober's word in the real window, with fake tools: the FFmpeg form that fits the source, the
// MP3 refused for a source without sound, and a prober that fails or hangs, after which the job
// goes on as it always did while the window stays alive.
#include "app/Settings.h"
#include "media/InputFormats.h"
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QDir>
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
    const auto pspForm = [](const QString& a, const QString& i, const QString& o, const QString& t) {
        return FfmpegPspForm(a, i, o, t);
    };
    const std::vector<ProbedSource> sources = {
        {"picture and sound", CapturedAnswer("ffprobe-5.1-two-audio-tracks.json"), "movie.mkv", pspForm},
        {"picture only", CapturedAnswer("ffprobe-5.1-video-without-sound.json"), "muted.mp4",
         [](const QString& a, const QString& i, const QString& o, const QString& t) {
             return FfmpegPspSilentForm(a, i, o, t);
         }},
        {"sound only", CapturedAnswer("ffprobe-5.1-mp3.json"), "song.mp3",
         [](const QString& a, const QString& i, const QString& o, const QString& t) {
             return FfmpegPspStillForm(a, i, o, t, false, 3.030204);
         }},
        {"sound and a cover", CapturedAnswer("ffprobe-5.1-mp3-with-cover.json"), "cover.mp3",
         [](const QString& a, const QString& i, const QString& o, const QString& t) {
             return FfmpegPspStillForm(a, i, o, t, true, 3.030204);
         }},
        {"the prober fails", "err Invalid data found when processing input\nexit 1\n", "odd.avi", pspForm},
        {"the prober talks nonsense", "out Input #0, avi, from 'odd.avi':\n", "odd.avi", pspForm},
    };
    for (const ProbedSource& source : sources) {
        SCOPED_TRACE(source.Case);
        Tools.SetPlan("clipora-probe", source.ProberPlan);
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

struct OriginCase {
    const char* Case;
    QString FileName;
    // The reader the prober says opened the source; empty: it does not say.
    QString Reader;
    QString ProberFormats;   // the readers the prober is told
    QString FfmpegFormats;   // and FFmpeg
};

// The prober is told the readers the source's origin allows: for a user's file every reader but
// those that read other files (a playlist or manifest of the user's by its name excepted), for
// Clipora's own AVI AVI's. FFmpeg then reads the source as the prober did, by the reader it names,
// and by the origin's list of single-file readers when the prober does not say or names a
// playlist's reader, whose files need theirs.
TEST_F(SourceProbingTest, TheProberAndFfmpegOpenTheSourceOnlyByTheReadersItsOriginAllows)
{
    const QString single = InputFormats(InputOrigin::Download, QString());
    const QString allButOthers = "-" + ReadersOfOtherFiles().join(',');
    QStringList allButOthersAndHls = ReadersOfOtherFiles();
    allButOthersAndHls.removeAll("hls");
    QStringList allButOthersAndDash = ReadersOfOtherFiles();
    allButOthersAndDash.removeAll("dash");
    const std::vector<OriginCase> cases = {
        {"a video of the user's", "movie.mp4", "mov,mp4,m4a,3gp,3g2,mj2", allButOthers, "mov,mp4,m4a,3gp,3g2,mj2"},
        {"a video of a rarer kind", "movie.y4m", "yuv4mpegpipe", allButOthers, "yuv4mpegpipe"},
        {"a video of the user's the prober does not name", "movie.mp4", "", allButOthers, single},
        {"a video of the user's named like a playlist and more", "movie.m3u8.mkv", "matroska,webm", allButOthers,
         "matroska,webm"},
        {"the user's playlist", "trip.m3u8", "hls", "-" + allButOthersAndHls.join(','), single + ",hls"},
        {"the user's manifest", "film.mpd", "dash", "-" + allButOthersAndDash.join(','), single + ",dash"},
        {"Flash video: MEncoder's AVI", "clip.flv", "avi", "avi", "avi"},
    };
    const QString proberArgs = Reports.path() + "/prober.args";
    for (const OriginCase& c : cases) {
        SCOPED_TRACE(c.Case);
        QFile::remove(proberArgs);
        QString answer = QString::fromUtf8(test::ReadAll(QStringLiteral(CLIPORA_TEST_DATA) + "ffprobe-5.1-two-audio-tracks.json"));
        if (!c.Reader.isEmpty()) {
            const qsizetype format = answer.indexOf("\"format\": {");
            ASSERT_GE(format, 0);
            answer.insert(format + 11, "\"format_name\": \"" + c.Reader + "\", ");
        }
        const QString answerFile = Reports.path() + "/answer.json";
        test::WriteTestFile(answerFile, answer.toUtf8());
        Tools.SetPlan("clipora-probe", "args " + proberArgs + "\ncat " + answerFile + "\n");
        const std::optional<QStringList> argv = Convert(c.FileName, false);
        ASSERT_TRUE(argv);
        const qsizetype input = argv->indexOf("-i");
        ASSERT_GE(input, 2);
        EXPECT_EQ(argv->mid(input - 2, 2), (QStringList{"-format_whitelist", c.FfmpegFormats}));
        QStringList asked = QString::fromUtf8(test::ReadAll(proberArgs)).split(QChar(0));
        ASSERT_GE(asked.size(), 5);
        EXPECT_EQ(asked.mid(1, 2), (QStringList{"-format_whitelist", c.ProberFormats}));
        EXPECT_EQ(asked.at(4), argv->at(input + 1)) << "the prober was asked about another file";
        EXPECT_TRUE(Form->Log.Last().startsWith("Output video file: "));
        for (const QString& made : QDir(Output.path()).entryList(QDir::Files))
            QFile::remove(Output.filePath(made));
    }
}

TEST_F(SourceProbingTest, ASourceThatNamesOtherFilesEndsTheJobInOneLineWithoutAConverterAndLeavesNothing)
{
    Tools.SetPlan("clipora-probe",
                  "out {\"error\": {\"code\": -22, \"string\": \"Invalid argument\"}, \"format\": {\"format_name\": \"hls\"}}\n");
    for (const bool mp3 : {false, true}) {
        for (const QString& fileName : {QString("Holiday Film 1.mp4"), QString("holiday.flv")}) {
            SCOPED_TRACE(fileName.toStdString() + (mp3 ? ", MP3" : ", PSP video"));
            EXPECT_FALSE(Convert(fileName, mp3)) << "FFmpeg ran for a playlist";
            const QStringList log = Form->Log.Lines();
            ASSERT_FALSE(log.isEmpty());
            EXPECT_EQ(log.last(), "The source is not a video: it names other files.");
            EXPECT_EQ(log.count("The source is not a video: it names other files."), 1);
            EXPECT_FALSE(log.contains("Can't create output file."));
            EXPECT_FALSE(A::ConverterStarted(*Form));
            EXPECT_TRUE(Form->OpenEdit->isEnabled());
            EXPECT_EQ(test::EntriesBelow(Output.path()), QStringList{});
            EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "the AVI of the Flash video stayed";
        }
    }
}

TEST_F(SourceProbingTest, AnMp3OfASourceWithoutSoundIsRefusedInTwoLinesAndLeavesNothing)
{
    Tools.SetPlan("clipora-probe", CapturedAnswer("ffprobe-5.1-video-without-sound.json"));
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
    Tools.SetPlan("clipora-probe", "sleep 60000\n");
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

// A film with an English and a Japanese sound track (the second the default) and a subtitle file
// beside it: the options choose from the prober's answer, FFmpeg gets that choice, and the log says
// it once, above the conversion's own lines.
TEST_F(SourceProbingTest, TheChosenSoundAndTheSubtitlesBesideReachFfmpegAndTheLogSaysSoOnce)
{
    MediaOptions options;
    options.SubtitleLanguage = "en";
    WriteMediaOptions(Tools.Path() + SettingsFileName, options);
    Tools.SetPlan("clipora-probe", CapturedAnswer("ffprobe-5.1-film-tracks.json"));
    const QString subtitles = test::WriteTestFile(Inputs.path() + "/movie.en.srt", "1\n00:00:00,000 --> 00:00:01,000\nhi\n");

    const std::optional<QStringList> argv = Convert("movie.mkv", false);
    ASSERT_TRUE(argv);
    EXPECT_TRUE(argv->join(' ').contains("-map 0:a:1")) << argv->join(' ').toStdString();
    const QString picture = argv->value(argv->indexOf("-vf") + 1);
    EXPECT_TRUE(picture.endsWith(",subtitles=filename=" + FilterGraphValue(subtitles))) << picture.toStdString();
    const QStringList log = Form->Log.Lines();
    const QString said = "Sound: Japanese (2 tracks); subtitles: English, drawn into the picture.";
    EXPECT_EQ(log.count(said), 1) << log.join(" | ").toStdString();
    EXPECT_EQ(log.first(), said);
    EXPECT_EQ(log.last(), "Output video file: " + OutFolder() + "movie.mp4");
}

TEST_F(SourceProbingTest, SubtitlesThatFfmpegCannotDrawLeaveTheVideoWithoutThem)
{
    MediaOptions options;
    options.Subtitles = SubtitleMode::Always;
    options.SubtitleLanguage = "fr";
    WriteMediaOptions(Tools.Path() + SettingsFileName, options);
    Tools.SetPlan("clipora-probe", CapturedAnswer("ffprobe-5.1-film-tracks.json"));
    const QString input = Inputs.path() + "/movie.mkv";
    const QStringList plain = FfmpegPspForm(Tools.Path(), input, OutFolder() + "movie.mp4", "movie");
    const QString plainPicture = plain.value(plain.indexOf("-vf") + 1);
    // The fake FFmpeg fails as FFmpeg does on a track it cannot draw: with any picture but the plain one.
    QFile::remove(ArgsFile());
    Tools.SetPlan("ffmpeg", "args " + ArgsFile() + "\nneed-arg " + plainPicture + "\noutput 100\n");
    Form->OpenEdit->setText(test::WriteTestFile(input));
    Form->AudioCheckBox->setChecked(false);
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(20000));

    const QStringList log = Form->Log.Lines();
    EXPECT_TRUE(log.contains("The subtitles could not be drawn into the picture; the video is converted without them."))
        << log.join(" | ").toStdString();
    EXPECT_EQ(log.last(), "Output video file: " + OutFolder() + "movie.mp4");
    const QList<QByteArray> last = test::ReadAll(ArgsFile()).split('\0');
    EXPECT_TRUE(last.contains(plainPicture.toUtf8())) << "the last FFmpeg drew no subtitles";
    EXPECT_TRUE(last.contains("0:a:1"));
}

// A conversion with subtitles that fails for another reason (the disk filled up at 99 %) ends at
// once, as without subtitles: it is not blamed on them, nor converted a second time. FFmpeg prints
// the streams it reads before its progress (a subtitle track among them), and writing into a pipe
// it gives each progress line a block of its own at times.
TEST_F(SourceProbingTest, AFailureOfAnotherCauseIsNotBlamedOnTheSubtitles)
{
    MediaOptions options;
    options.Subtitles = SubtitleMode::Always;
    options.SubtitleLanguage = "fr";
    WriteMediaOptions(Tools.Path() + SettingsFileName, options);
    Tools.SetPlan("clipora-probe", CapturedAnswer("ffprobe-5.1-film-tracks.json"));
    const QString progress = "out frame=  100 fps=50 q=28.0 size=     256kB time=00:00:04.00 bitrate=524.3kbits/s\\r\n";
    const QString diskFull = "out av_interleaved_write_frame(): No space left on device\\n\n"
                             "out Error writing trailer of movie.mp4: No space left on device\\n\n"
                             "out Conversion failed!\\n\nexit 1\n";
    const QString goOn = Reports.path() + "/go-on";
    struct Case {
        const char* What;
        QString Printed;
        // The test lets FFmpeg go on once its progress line is shown.
        bool WaitsForProgress;
    };
    const std::vector<Case> cases = {
        {"the failure after the progress", progress + diskFull, false},
        {"the progress line read as a block of its own", progress + "wait-file " + goOn + "\n" + diskFull, true},
        {"the streams read, a subtitle track among them, before the progress",
         "out Input #0, matroska,webm, from 'movie.mkv':\\n  Stream #0:0: Video: h264, yuv420p, 640x360\\n"
         "  Stream #0:2(fre): Subtitle: subrip (default)\\nStream mapping:\\n"
         "  Stream #0:0 (h264) -> subtitles:default\\nPress [q] to stop, [?] for help\\n\n" +
             progress + diskFull,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QFile::remove(ArgsFile());
        QFile::remove(goOn);
        Tools.SetPlan("ffmpeg", "args " + ArgsFile() + "\n" + c.Printed);
        Form->OpenEdit->setText(test::WriteTestFile(Inputs.path() + "/movie.mkv"));
        Form->AudioCheckBox->setChecked(false);
        Form->ConvertButton->click();
        if (c.WaitsForProgress) {
            ASSERT_TRUE(test::RunUntil([&] { return Form->Log.Last().startsWith("Converting video format 256kb"); }))
                << Form->Log.Text().toStdString();
            test::WriteTestFile(goOn);
        }
        ASSERT_TRUE(WaitForJobEnd(20000));

        const QStringList log = Form->Log.Lines();
        EXPECT_FALSE(log.join('\n').contains("subtitles could not be drawn")) << log.join(" | ").toStdString();
        EXPECT_EQ(log.last(), "Can't create output file.") << log.join(" | ").toStdString();
        EXPECT_TRUE(test::ReadAll(ArgsFile()).contains("subtitles=")) << "the last FFmpeg ran without the subtitles";
        EXPECT_EQ(test::EntriesBelow(Output.path()), QStringList{});
    }
}

TEST(SourceProbingLimit, TheProberIsGivenTenSeconds)
{
    EXPECT_EQ(FormEnvironment{}.ProbeTimeLimit, std::chrono::milliseconds(10000));
}

TEST_F(SourceProbingTest, AFirstConverterThatFailsBeforeTheProberAnswersDoesNotEndTheJob)
{
    // FFmpeg starts with the form for a picture and sound and fails at once on a video without
    // sound; the prober answers later. The job must go on with the form that fits, not end.
    Tools.SetPlan("clipora-probe", "sleep 400\n" + CapturedAnswer("ffprobe-5.1-video-without-sound.json"));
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
