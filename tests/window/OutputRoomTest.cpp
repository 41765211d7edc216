// The room in the output folder, in the real window with fake tools on a small tmpfs: a job whose
// estimated output does not fit is refused once the prober has told the source's length (an
// FFmpeg already started beside the prober is ended, its file deleted; an MP3's FFmpeg never
// starts), nothing is refused without a length, and a converter that fails on a full volume says
// so in the log. The user's files in the folder are never touched.
#include "support/FatVolume.h"
#include "support/FormFixture.h"
#include "support/ProcessChecks.h"

#include "media/FreeSpace.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <optional>
#include <vector>

namespace clipora {
namespace {

using test::FormFixture;
using test::SmallTmpfs;

// 1 MiB: far below an hour of either form, room enough for the converters' small outputs.
constexpr qint64 SmallVolumeBytes = 1 << 20;

class OutputRoomTest : public FormFixture {
protected:
    void SetUp() override
    {
        const QString unavailable = SmallTmpfs::Unavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
        FormFixture::SetUp();
        Form->OpenRadioButton->setChecked(true);
    }

    void TearDown() override
    {
        FormFixture::TearDown();
        TmpDir.reset();
        Volume.reset();
    }

    // The output folder: a tmpfs of `bytes`, made before the job's temporary folder is set, so
    // that the temporary folder holds the job's files alone.
    QString MountVolume(qint64 bytes)
    {
        Volume.emplace(bytes);
        TmpDir.emplace(Temp.path());
        return Volume->Mounted() ? Volume->Path() : QString();
    }

    // A prober's answer for a source with a picture and sound, of `seconds` when that is known.
    QString ProberPlan(std::optional<double> seconds) const
    {
        const QString format = seconds ? QStringLiteral("\"duration\": \"%1\"").arg(*seconds, 0, 'f', 6) : QString();
        const QString path = Reports.path() + "/probe.json";
        test::WriteTestFile(path, QStringLiteral(R"({"programs": [], "streams": [)"
                                                 R"({"codec_type": "video", "disposition": {"attached_pic": 0}},)"
                                                 R"({"codec_type": "audio", "disposition": {"attached_pic": 0}}],)"
                                                 R"( "format": {%1}})")
                                      .arg(format)
                                      .toUtf8());
        return "cat " + path + "\n";
    }

    // The user's own files in the output folder, among them one by the name the job would take.
    void PutUsersFiles(const QString& folder)
    {
        test::WriteTestFile(folder + "/clip.mp4", "the user's own video");
        test::WriteTestFile(folder + "/clip.mp3", "the user's own song");
        UsersEntries = test::EntriesBelow(folder);
        UsersFiles = test::FolderChecksums(folder);
    }

    void Convert(const QString& folder, const QString& fileName, bool mp3)
    {
        Desk.Messages.clear();
        Form->FolderEdit->setText(folder);
        Form->OpenEdit->setText(test::WriteTestFile(Inputs.path() + "/" + fileName));
        Form->AudioCheckBox->setChecked(mp3);
        Form->ConvertButton->click();
    }

    void ExpectControlsBack()
    {
        EXPECT_TRUE(Form->FolderEdit->isEnabled());
        EXPECT_TRUE(Form->OpenEdit->isEnabled());
        EXPECT_EQ(Form->ConvertButton->text(), "&Convert");
    }

    QString PidFile() const { return Reports.path() + "/ffmpeg.pid"; }

    QTemporaryDir Temp;
    QTemporaryDir Inputs;
    QTemporaryDir Reports;
    std::optional<SmallTmpfs> Volume;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
    QStringList UsersEntries;
    QMap<QString, QByteArray> UsersFiles;
};

struct RefusedJob {
    const char* What;
    QString FileName;
    bool Mp3;
    // FFmpeg's PSP stage starts beside the prober and is running when the answer comes.
    QString Message;
};

TEST_F(OutputRoomTest, AJobWhoseOutputDoesNotFitIsRefusedAndLeavesNothing)
{
    // An hour: 362,880,000 bytes of PSP video or 60,480,000 of MP3, 5 % added to the bit rates.
    // The volume has 1 MiB less the pages of the user's files (and of the job's reserved name).
    const std::vector<RefusedJob> jobs = {
        {"the PSP video of a local file", "clip.mp4", false,
         "Not enough free space in the output folder: about 363 MB needed, 2 MB free."},
        {"the PSP stage of a Flash video", "clip.flv", false,
         "Not enough free space in the output folder: about 363 MB needed, 2 MB free."},
        {"the MP3 of a local file", "clip.mp4", true,
         "Not enough free space in the output folder: about 61 MB needed, 2 MB free."},
        {"the MP3 of a Flash video", "clip.flv", true,
         "Not enough free space in the output folder: about 61 MB needed, 2 MB free."},
    };
    const QString folder = MountVolume(SmallVolumeBytes);
    ASSERT_FALSE(folder.isEmpty());
    PutUsersFiles(folder);
    Tools.SetPlan("mencoder", "output 100\n");
    for (const RefusedJob& job : jobs) {
        SCOPED_TRACE(job.What);
        QFile::remove(PidFile());
        // An FFmpeg that ran would convert at once: the job would end with an output.
        Tools.SetPlan("ffmpeg", "output 100\npid " + PidFile() + "\n");
        Tools.SetPlan("clipora-probe", ProberPlan(3600));
        Convert(folder, job.FileName, job.Mp3);
        ASSERT_TRUE(WaitForJobEnd(20000)) << Form->Log.Text().toStdString();

        EXPECT_EQ(Desk.Messages, QStringList{job.Message}) << Form->Log.Text().toStdString();
        ExpectControlsBack();
        EXPECT_FALSE(QFile::exists(PidFile())) << "FFmpeg ran for a refused output";
        // MEncoder's own start line is the only one of a refused Flash video's PSP stage.
        const qsizetype mencoderLines = job.FileName.endsWith(".flv") && !job.Mp3 ? 1 : 0;
        EXPECT_EQ(Form->Log.Lines().count(job.Mp3 ? "Start convert audio ..." : "Start convert video ..."), mencoderLines)
            << Form->Log.Text().toStdString();
        EXPECT_EQ(test::EntriesBelow(folder), UsersEntries);
        EXPECT_EQ(test::FolderChecksums(folder), UsersFiles);
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "an intermediate file of the job stayed";
    }
}

// The room is asked before the output's name is reserved and FFmpeg writes: a job the volume has
// room for, if only just, is not refused.
TEST_F(OutputRoomTest, AJobTheVolumeHasRoomForIsNotRefused)
{
    // 4 MiB: 30 s of PSP video, 3,024,000 bytes, fit.
    const QString folder = MountVolume(4 << 20);
    ASSERT_FALSE(folder.isEmpty());
    PutUsersFiles(folder);
    ASSERT_GT(FolderFreeBytes(folder).value_or(0), 3024000);
    Tools.SetPlan("ffmpeg", QStringLiteral("output %1\npid %2\n").arg(2 << 20).arg(PidFile()));
    Tools.SetPlan("clipora-probe", ProberPlan(30));
    Convert(folder, "clip.mp4", false);
    ASSERT_TRUE(WaitForJobEnd(20000));

    EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
    const QString output = folder + "/clip (1).mp4";
    EXPECT_EQ(Form->Log.Last(), "Output video file: " + output) << Form->Log.Text().toStdString();
    EXPECT_EQ(QFileInfo(output).size(), 2 << 20);
}

TEST_F(OutputRoomTest, WithoutAKnownLengthNothingIsRefused)
{
    const QString folder = MountVolume(SmallVolumeBytes);
    ASSERT_FALSE(folder.isEmpty());
    PutUsersFiles(folder);
    Tools.SetPlan("ffmpeg", "output 100\npid " + PidFile() + "\n");
    Tools.SetPlan("clipora-probe", ProberPlan(std::nullopt));
    for (const bool mp3 : {false, true}) {
        SCOPED_TRACE(mp3 ? "MP3" : "PSP video");
        QFile::remove(PidFile());
        Convert(folder, "clip.mp4", mp3);
        ASSERT_TRUE(WaitForJobEnd(20000));

        const QString output = folder + (mp3 ? "/clip (1).mp3" : "/clip (1).mp4");
        EXPECT_EQ(Form->Log.Last(), (mp3 ? "Output audio file: " : "Output video file: ") + output)
            << Form->Log.Text().toStdString();
        EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
        EXPECT_TRUE(QFile::exists(PidFile())) << "FFmpeg did not run";
        EXPECT_EQ(QFileInfo(output).size(), 100);
        EXPECT_EQ(test::FolderChecksums(folder).size(), UsersFiles.size() + 1);
        QFile::remove(output);
        EXPECT_EQ(test::FolderChecksums(folder), UsersFiles);
    }
}

struct FailedConverter {
    const char* What;
    bool Mp3;
    QString FfmpegPlan;
    bool DiskFull;
};

TEST_F(OutputRoomTest, AConverterThatFillsTheVolumeSaysSoAndLeavesTheUsersFilesAlone)
{
    // 4 MiB, of which the user's files take one: some 3 MiB stay free, more than the 1 MiB below
    // which a volume counts as full, and the converter's 8 MiB do not fit.
    constexpr qint64 volumeBytes = 4 << 20;
    const QString fills = QStringLiteral("output %1\nexit 1\n").arg(2 * volumeBytes);
    const std::vector<FailedConverter> failures = {
        {"FFmpeg fills the volume with the PSP video", false, fills, true},
        {"FFmpeg fills the volume with the MP3", true, fills, true},
        {"FFmpeg fails with room left", false, "output 100\nexit 1\n", false},
        {"FFmpeg fails on the MP3 with room left", true, "output 100\nexit 1\n", false},
    };
    const QString folder = MountVolume(volumeBytes);
    ASSERT_FALSE(folder.isEmpty());
    test::WriteTestFile(folder + "/mine.bin", QByteArray(1 << 20, 'm'));
    PutUsersFiles(folder);
    ASSERT_GT(FolderFreeBytes(folder).value_or(0), DiskFullThreshold);
    // A length the volume has room for: no refusal comes first.
    Tools.SetPlan("clipora-probe", ProberPlan(3.0));
    for (const FailedConverter& failure : failures) {
        SCOPED_TRACE(failure.What);
        Tools.SetPlan("ffmpeg", failure.FfmpegPlan);
        Convert(folder, "clip.mp4", failure.Mp3);
        ASSERT_TRUE(WaitForJobEnd(20000));

        const QStringList log = Form->Log.Lines();
        ASSERT_GE(log.size(), 2);
        if (failure.DiskFull) {
            EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"The output folder's disk is full.", "Can't create output file."}))
                << log.join(" | ").toStdString();
        } else {
            EXPECT_EQ(log.last(), "Can't create output file.") << log.join(" | ").toStdString();
            EXPECT_FALSE(log.contains("The output folder's disk is full.")) << log.join(" | ").toStdString();
        }
        EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
        ExpectControlsBack();
        EXPECT_EQ(test::EntriesBelow(folder), UsersEntries);
        EXPECT_EQ(test::FolderChecksums(folder), UsersFiles);
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
    }
}

}  // namespace
}  // namespace clipora
