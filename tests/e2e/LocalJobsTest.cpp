// Local files converted end to end in the real window with the real ffmpeg and mencoder from the
// program folder: PSP video straight from FFmpeg and through MEncoder, MP3 both ways, numbered
// output names that never overwrite a file. The clips are made here with ffmpeg's test sources.
#include "support/FormFixture.h"
#include "support/MediaChecks.h"
#include "support/ToolRun.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>
#include <optional>
#include <vector>

namespace clipora {
namespace {

// The temporary folder held nothing but a folder of the job's own with `name` in it: the job's
// intermediate file, where no other user reads it or plants a link under its name.
bool OnlyInAJobFolder(const QStringList& entries, const QString& name)
{
    if (entries.size() != 2 || !entries.at(0).startsWith("clipora-"))
        return false;
    return entries.at(1) == entries.at(0) + "/" + name;
}

using test::FormFixture;
using test::ToolFolder;

QByteArray Checksum(const QString& path)
{
    const QFileInfo info(path);
    return test::FolderChecksums(info.absolutePath()).value(info.fileName());
}

class LocalJobsTest : public FormFixture {
protected:
    // The clips last 2 s; a converted file keeps their length.
    static constexpr double ClipSeconds = 2.0;

    LocalJobsTest() : FormFixture(ToolFolder::Tools::Real) {}

    // The clips, made once for all tests: 2 s each, with sound.
    static void SetUpTestSuite()
    {
        Clips = std::make_unique<QTemporaryDir>();
        const QString ffmpeg = QStringLiteral(CLIPORA_BIN_DIR) + "ffmpeg";
        const auto make = [&](const QString& video, int sampleRate, const QStringList& codecs, const QString& name) {
            test::RunTool(ffmpeg, QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=" + video + ":rate=25",
                                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=" + QString::number(sampleRate),
                                        "-t", "2"} +
                                codecs + QStringList{"-shortest", Clips->filePath(name)});
        };
        make("1280x720", 48000, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"},
             "wide.mp4");
        make("640x480", 44100, {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, "square.avi");
        make("320x240", 44100, {"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"}, "flash.flv");
    }
    static void TearDownTestSuite() { Clips.reset(); }

    void SetUp() override
    {
        FormFixture::SetUp();
        // Intermediate files land where the test can see them.
        TmpDir.emplace(Temp.path());
        Form->OpenRadioButton->setChecked(true);
    }

    void TearDown() override
    {
        FormFixture::TearDown();
        TmpDir.reset();
    }

    // A copy of a clip in the user's own folder.
    QString UserFile(const QString& clip)
    {
        const QString path = Inputs.filePath(clip);
        if (!QFile::exists(path) && !QFile::copy(Clips->filePath(clip), path))
            ADD_FAILURE() << "no clip " << clip.toStdString();
        return path;
    }

    // Runs one job through the window to its end and gives the log. `Seen` collects every line
    // the log showed on the way, and `SeenTemp` every file the temporary folder held.
    QStringList Convert(const QString& input, bool mp3)
    {
        Seen.clear();
        SeenTemp.clear();
        Desk.Messages.clear();
        Form->OpenEdit->setText(input);
        Form->FolderEdit->setText(Output.path());
        Form->AudioCheckBox->setChecked(mp3);
        Form->ConvertButton->click();
        const bool ended = test::RunUntil(
            [&] {
                for (const QString& line : Form->Log.Lines()) {
                    if (!Seen.contains(line))
                        Seen.append(line);
                }
                for (const QString& name : TempFiles()) {
                    if (!SeenTemp.contains(name))
                        SeenTemp.append(name);
                }
                return !Form->JobRunning();
            },
            120000);
        EXPECT_TRUE(ended) << "the job did not end";
        EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
        return Form->Log.Lines();
    }

    // Every entry, folders too: a job must not leave an empty folder behind either.
    QStringList TempFiles() const { return test::EntriesBelow(Temp.path()); }

    static std::unique_ptr<QTemporaryDir> Clips;
    QTemporaryDir Temp;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
    QTemporaryDir Inputs;
    QStringList Seen;
    QStringList SeenTemp;
};

std::unique_ptr<QTemporaryDir> LocalJobsTest::Clips;

struct DirectVideo {
    const char* Case;
    QString Clip;
    QString Title;
};

TEST_F(LocalJobsTest, LocalVideoBecomesPspVideoAndTheInputStaysUntouched)
{
    const std::vector<DirectVideo> videos = {
        {"16:9 MP4", "wide.mp4", "wide"},
        {"4:3 AVI", "square.avi", "square"},
    };
    for (const DirectVideo& video : videos) {
        SCOPED_TRACE(video.Case);
        const QString input = UserFile(video.Clip);
        const QByteArray before = Checksum(input);
        const QStringList log = Convert(input, false);

        const QString output = OutFolder() + video.Title + ".mp4";
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), "Output video file: " + output) << log.join(" | ").toStdString();
        EXPECT_TRUE(log.first() == "Converting video format (100%)" || log.first() == "Start convert video ...")
            << log.join(" | ").toStdString();
        EXPECT_EQ(log.size(), 2);
        // The PSP's video list shows the local file's base name.
        EXPECT_TRUE(test::MediaMeets(output, {test::PspVideo(), test::DurationNear(ClipSeconds, test::DurationTolerance),
                                              test::TitleIs(video.Title)}));
        EXPECT_EQ(Checksum(input), before);
        EXPECT_TRUE(TempFiles().isEmpty());
    }
}

TEST_F(LocalJobsTest, FlashVideoGoesThroughMencoderAndOnlyTheTemporaryAviIsDeleted)
{
    const QString input = UserFile("flash.flv");
    const QByteArray before = Checksum(input);
    const QStringList log = Convert(input, false);

    ASSERT_EQ(log.size(), 3) << log.join(" | ").toStdString();
    // MEncoder and FFmpeg write into a pipe in blocks, MEncoder all at once on so short a clip, its
    // summary last: each stage's line is shown all the same, and marked done.
    EXPECT_EQ(log.at(0), "Converting flash video format (100%)") << log.join(" | ").toStdString();
    EXPECT_EQ(log.at(1), "Converting video format (100%)") << log.join(" | ").toStdString();
    EXPECT_EQ(log.at(2), "Output video file: " + OutFolder() + "flash.mp4");
    EXPECT_TRUE(Seen.contains("Start convert video ..."));
    EXPECT_TRUE(test::MediaMeets(OutFolder() + "flash.mp4", {test::PspVideo(),
                                                             test::DurationNear(ClipSeconds, test::DurationTolerance),
                                                             test::TitleIs("flash")}));
    EXPECT_EQ(Checksum(input), before);
    EXPECT_TRUE(OnlyInAJobFolder(SeenTemp, "flash.avi")) << SeenTemp.join(", ").toStdString();
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(", ").toStdString();
    EXPECT_EQ(QDir(Output.path()).entryList(QDir::Files), QStringList{"flash.mp4"});
}

struct AudioJob {
    const char* Case;
    QString Clip;
    QString Title;
    bool ThroughMencoder;
};

TEST_F(LocalJobsTest, Mp3OptionGivesAnMp3DirectlyOrAfterMencoder)
{
    const std::vector<AudioJob> jobs = {
        {"flash video through MEncoder", "flash.flv", "flash", true},
        {"AVI straight to MP3", "square.avi", "square", false},
    };
    for (const AudioJob& job : jobs) {
        SCOPED_TRACE(job.Case);
        const QString input = UserFile(job.Clip);
        const QByteArray before = Checksum(input);
        const QStringList log = Convert(input, true);

        const QString output = OutFolder() + job.Title + ".mp3";
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), "Output audio file: " + output) << log.join(" | ").toStdString();
        EXPECT_TRUE(Seen.contains("Start convert audio ...")) << Seen.join(" | ").toStdString();
        // The audio stage's line ends marked done, as every progress line does, however its output
        // came.
        EXPECT_EQ(log.at(log.size() - 2), "Converting audio format (100%)") << log.join(" | ").toStdString();
        if (job.ThroughMencoder) {
            EXPECT_EQ(log.size(), 3);
            EXPECT_EQ(log.first(), "Converting flash video format (100%)") << log.join(" | ").toStdString();
            EXPECT_TRUE(OnlyInAJobFolder(SeenTemp, job.Title + ".avi")) << SeenTemp.join(", ").toStdString();
        } else {
            EXPECT_EQ(log.size(), 2);
            // Only the job's own folder, its tools' working folder, with nothing in it.
            EXPECT_TRUE(SeenTemp.isEmpty() || (SeenTemp.size() == 1 && SeenTemp.first().startsWith("clipora-")))
                << SeenTemp.join(", ").toStdString();
        }
        // The MP3's ID3 title is the local file's base name.
        EXPECT_TRUE(test::MediaMeets(output, {test::Mp3Audio(), test::DurationNear(ClipSeconds, test::DurationTolerance),
                                              test::TitleIs(job.Title)}));
        EXPECT_EQ(Checksum(input), before);
        EXPECT_TRUE(TempFiles().isEmpty());
    }
}

struct NamedJob {
    bool Mp3;
    QString OutputName;
};

TEST_F(LocalJobsTest, OutputNamesAreNumberedAndNoFileInTheFolderIsOverwritten)
{
    // Decoys named like outputs of this title.
    QFile mp3Decoy(Output.filePath("square.mp3"));
    ASSERT_TRUE(mp3Decoy.open(QIODevice::WriteOnly));
    mp3Decoy.write("not a converter's file");
    mp3Decoy.close();
    QFile mp4Decoy(Output.filePath("square (2).mp4"));
    ASSERT_TRUE(mp4Decoy.open(QIODevice::WriteOnly));
    mp4Decoy.write("another decoy");
    mp4Decoy.close();

    const QString input = UserFile("square.avi");
    const std::vector<NamedJob> jobs = {
        {false, "square.mp4"},
        {false, "square (1).mp4"},
        {true, "square (1).mp3"},
    };
    for (const NamedJob& job : jobs) {
        SCOPED_TRACE(job.OutputName.toStdString());
        const auto before = test::FolderChecksums(Output.path());
        const QStringList log = Convert(input, job.Mp3);

        const QString output = OutFolder() + job.OutputName;
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), (job.Mp3 ? "Output audio file: " : "Output video file: ") + output);
        auto after = test::FolderChecksums(Output.path());
        ASSERT_TRUE(after.contains(job.OutputName));
        after.remove(job.OutputName);
        EXPECT_EQ(after, before) << "a file that was there before changed or went away";
    }
    EXPECT_EQ(QDir(Output.path()).entryList(QDir::Files).size(), 5);
}

}  // namespace
}  // namespace clipora
