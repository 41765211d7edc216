// A PSP's Memory Stick made at test time: a FAT image mounted in user space, found among the
// mounted volumes, its root and PSP folder standing for its VIDEO folder, and real FFmpeg writing
// a titled PSP video there; a FAT card without a PSP folder left alone. Then the room on a volume:
// the refusal's numbers on a small tmpfs and a tmpfs that fills while FFmpeg writes.
#include "media/ConverterTools.h"
#include "media/FileNames.h"
#include "media/FreeSpace.h"
#include "media/OutputPlace.h"
#include "media/PspVolume.h"
#include "support/FatVolume.h"
#include "support/FormFixture.h"
#include "support/MediaChecks.h"
#include "support/ProcessChecks.h"
#include "support/ToolRun.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace clipora {
namespace {

using test::FatVolume;
using test::FormFixture;
using test::SmallTmpfs;
using test::ToolFolder;

QString Ffmpeg()
{
    return QStringLiteral(CLIPORA_BIN_DIR) + "ffmpeg";
}

// A clip of `seconds` with picture and sound, as a camera or a download gives one.
void MakeClip(const QString& path, int seconds)
{
    test::RunTool(Ffmpeg(), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi",
                             "-i", "sine=frequency=440:sample_rate=44100", "-t", QString::number(seconds), "-c:v",
                             "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
}

std::optional<VolumeRecord> VolumeAt(const QString& root)
{
    const QList<VolumeRecord> holding = VolumeHolding(ReadMountTable(), root);
    if (holding.isEmpty() || holding.first().RootPath != root)
        return std::nullopt;
    return holding.first();
}

// Every volume mounted now that may be a stick, looked into as the pickers look.
QList<VolumeRecord> MountedSticks()
{
    QList<VolumeRecord> sticks;
    for (const MountRecord& mount : StickMounts(ReadMountTable()))
        sticks.append(ReadVolume(mount));
    return sticks;
}

class PspStickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString unavailable = FatVolume::Unavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
    }
};

TEST_F(PspStickTest, AMountedStickIsFoundAndACardWithoutAPspFolderIsLeftAlone)
{
    FatVolume stick({"PSP/GAME", "VIDEO", "MUSIC"});
    FatVolume card({"DCIM/100CANON"});
    ASSERT_TRUE(stick.Mounted()) << stick.Error.toStdString();
    ASSERT_TRUE(card.Mounted()) << card.Error.toStdString();
    const QStringList cardBefore = QDir(card.Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const std::optional<VolumeRecord> found = VolumeAt(stick.Root());
    ASSERT_TRUE(found) << "the stick is not among the mounted volumes";
    EXPECT_TRUE(IsFatFileSystem(found->FileSystemType)) << found->FileSystemType.constData();
    EXPECT_TRUE(IsPspVolume(*found));
    EXPECT_EQ(VideoFolderOf(*found), stick.Root() + "/VIDEO");
    // fusefat gives the system no label, so the mount point names the stick.
    EXPECT_EQ(PspSidebarLabel(*found), "PSP (" + stick.Root() + ")");
    const std::optional<VolumeRecord> other = VolumeAt(card.Root());
    ASSERT_TRUE(other);
    EXPECT_FALSE(IsPspVolume(*other));

    bool listed = false;
    for (const PspPlace& place : PspPlaces(MountedSticks())) {
        EXPECT_NE(place.Folder, card.Root()) << "a card without a PSP folder is offered";
        listed = listed || (place.Folder == stick.Root() + "/VIDEO" && place.Label == "PSP (" + stick.Root() + ")");
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(FolderIsOnFat(stick.Root() + "/VIDEO"));
    EXPECT_FALSE(FolderIsOnFat(QDir::tempPath()));

    // Choosing the card keeps the card; nothing is made on it.
    EXPECT_EQ(OutputFolderFor(card.Root()), card.Root());
    EXPECT_EQ(QDir(card.Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), cardBefore);
    EXPECT_FALSE(cardBefore.contains("VIDEO"));
}

TEST_F(PspStickTest, TheRootAndThePspFolderMeanTheVideoFolderWhichIsMadeWhenMissing)
{
    FatVolume stick({"psp/GAME"});
    ASSERT_TRUE(stick.Mounted()) << stick.Error.toStdString();
    const QString video = stick.Root() + "/VIDEO";
    ASSERT_FALSE(QFileInfo::exists(video));
    // Without a video folder the stick is offered by its root.
    bool offered = false;
    for (const PspPlace& place : PspPlaces(MountedSticks()))
        offered = offered || place.Folder == stick.Root();
    EXPECT_TRUE(offered);
    EXPECT_EQ(DroppedOutputFolder(stick.Root()), stick.Root()) << "a drop made a folder";
    EXPECT_FALSE(QFileInfo::exists(video));

    EXPECT_EQ(OutputFolderFor(stick.Root()), video);
    EXPECT_TRUE(QFileInfo(video).isDir());
    for (const QString& chosen : {stick.Root() + "/", stick.Root() + "/psp", stick.Root() + "/PSP/",
                                  stick.Root() + "/Psp"}) {
        SCOPED_TRACE(chosen.toStdString());
        EXPECT_EQ(OutputFolderFor(chosen), video);
        EXPECT_EQ(DroppedOutputFolder(chosen), video);
    }
    // Other folders on the stick stay what they are.
    EXPECT_EQ(OutputFolderFor(stick.Root() + "/psp/GAME"), stick.Root() + "/psp/GAME");
    EXPECT_EQ(OutputFolderFor(video), video);
    EXPECT_EQ(QDir(stick.Root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

// The place a job writes into, as the row asks it of the chosen folder: the stick's folders it
// stands for, made when missing, whether a picture goes beside each video, FAT's rules, and the
// folder with its links resolved; a link to the stick leads to the same places.
TEST_F(PspStickTest, ThePlaceOfAJobOnAStickIsDecidedFromItsOwnVolume)
{
    FatVolume stick({"psp/GAME"});
    FatVolume card({"DCIM"});
    ASSERT_TRUE(stick.Mounted()) << stick.Error.toStdString();
    ASSERT_TRUE(card.Mounted()) << card.Error.toStdString();
    QTemporaryDir links;
    const QString toStick = links.filePath("stick");
    const QString toVideo = links.filePath("video");
    ASSERT_TRUE(QFile::link(stick.Root(), toStick));
    ASSERT_TRUE(QFile::link(stick.Root() + "/VIDEO", toVideo));
    const QString video = stick.Root() + "/VIDEO";
    const QString music = stick.Root() + "/psp/MUSIC";
    const QString local = QDir(links.path()).canonicalPath();
    const QStringList cardBefore = test::EntriesBelow(card.Root());
    struct PlaceCase {
        const char* What;
        QString Chosen;
        bool Mp3;
        OutputPlace Expected;
    };
    const std::vector<PlaceCase> cases = {
        {"the stick's root", stick.Root(), false, {video, true, false, true, video}},
        {"its PSP folder", stick.Root() + "/PSP/", false, {video, true, false, true, video}},
        {"a link to its root", toStick, false, {video, true, false, true, video}},
        {"a link to its video folder", toVideo, false, {toVideo, true, false, true, video}},
        {"its video folder in small letters", stick.Root() + "/video", false,
         {stick.Root() + "/video", true, false, true, stick.Root() + "/video"}},
        {"another folder on it", stick.Root() + "/psp/GAME", false,
         {stick.Root() + "/psp/GAME", false, false, true, stick.Root() + "/psp/GAME"}},
        {"an MP3 of its root", stick.Root(), true, {music, false, true, true, music}},
        {"an MP3 of its video folder", video, true, {music, false, true, true, music}},
        {"a card", card.Root(), false, {card.Root(), false, false, true, card.Root()}},
        {"an MP3 of a card", card.Root(), true, {card.Root(), false, false, true, card.Root()}},
        {"a local folder", links.path(), false, {links.path(), false, false, false, local}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.What);
        const OutputPlace place = OutputPlaceFor(c.Chosen, c.Mp3);
        EXPECT_EQ(place.Folder, c.Expected.Folder);
        EXPECT_EQ(place.PictureBeside, c.Expected.PictureBeside);
        EXPECT_EQ(place.MusicFolder, c.Expected.MusicFolder);
        EXPECT_EQ(place.OnFat, c.Expected.OnFat);
        EXPECT_EQ(place.CanonicalFolder, c.Expected.CanonicalFolder);
    }
    EXPECT_TRUE(QFileInfo(music).isDir());
    EXPECT_TRUE(FolderIsOnFat(toVideo));
    EXPECT_EQ(test::EntriesBelow(card.Root()), cardBefore) << "something was made on the card";
}

TEST_F(PspStickTest, FfmpegWritesATitledPspVideoIntoTheVideoFolder)
{
    FatVolume stick({"PSP", "VIDEO"});
    ASSERT_TRUE(stick.Mounted()) << stick.Error.toStdString();
    QTemporaryDir clips;
    const QString clip = clips.filePath("clip.mp4");
    MakeClip(clip, 2);

    // What a job does with a chosen root: the video folder, a free name under FAT's rules there.
    const QString folder = OutputFolderFor(stick.Root());
    ASSERT_EQ(folder, stick.Root() + "/VIDEO");
    const QString title = QStringLiteral("Stick clip: \"best\" of *2* | take 3?... ") + QString(300, 'x');
    const QString output = FreeOutputFileName(folder, title, ".mp4");
    const QString name = QFileInfo(output).fileName();
    EXPECT_TRUE(name.startsWith("Stick clip best of 2  take 3 xxx")) << name.toStdString();
    EXPECT_LE(name.size(), FatNameUnits);
    EXPECT_TRUE(name.endsWith("x.mp4"));

    const QStringList form = FfmpegPspForm(QStringLiteral(CLIPORA_BIN_DIR), clip, output, title);
    ASSERT_TRUE(test::RunTool(form.first(), form.mid(1)));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{name});
    EXPECT_TRUE(test::MediaMeets(output, {test::PspVideo(), test::DurationNear(2.0, 0.25),
                                          test::TitleIs(MetadataTitle(title))}));
    // The cut title is whole and within the PSP's limit.
    EXPECT_EQ(MetadataTitle(title).size(), MaxTitleLength);
    // The next one with the same title gets a number, within the limit too.
    const QString next = FreeOutputFileName(folder, title, ".mp4");
    EXPECT_TRUE(QFileInfo(next).fileName().endsWith("x (1).mp4")) << next.toStdString();
    EXPECT_LE(QFileInfo(next).fileName().size(), FatNameUnits);
}

class PspStickJobTest : public FormFixture {
protected:
    PspStickJobTest() : FormFixture(ToolFolder::Tools::Real) {}
    void SetUp() override
    {
        const QString unavailable = FatVolume::Unavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
        // Made before the job's temporary folder is set, so that it holds the job's files alone.
        // A stick with no VIDEO folder yet, as the handheld leaves a freshly formatted one.
        Stick = std::make_unique<FatVolume>(QStringList{"PSP/GAME"});
        FormFixture::SetUp();
        TmpDir.emplace(Temp.path());
    }
    void TearDown() override
    {
        FormFixture::TearDown();
        TmpDir.reset();
        Stick.reset();
    }
    QTemporaryDir Inputs;
    QTemporaryDir Temp;
    std::unique_ptr<FatVolume> Stick;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
};

TEST_F(PspStickJobTest, AJobInTheWindowWritesATitledPspVideoOntoTheStick)
{
    FatVolume& stick = *Stick;
    ASSERT_TRUE(stick.Mounted()) << stick.Error.toStdString();
    const QString input = Inputs.filePath("Holiday 2009 - beach.mp4");
    MakeClip(input, 2);
    const QStringList onStick = test::EntriesBelow(stick.Root());
    ASSERT_FALSE(onStick.contains("VIDEO"));

    Form->OpenRadioButton->setChecked(true);
    Form->OpenEdit->setText(input);
    // The user chooses the stick itself; Convert finds the folder the handheld plays from.
    Form->FolderEdit->setText(stick.Root());
    Form->AudioCheckBox->setChecked(false);
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(120000)) << Form->Log.Text().toStdString();

    const QString output = stick.Root() + "/VIDEO/Holiday 2009 - beach.mp4";
    EXPECT_EQ(Form->Log.Last(), "Output video file: " + output) << Form->Log.Text().toStdString();
    EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
    EXPECT_TRUE(test::MediaMeets(output, {test::PspVideo(), test::TitleIs("Holiday 2009 - beach")}));
    // Beside it the picture the handheld's video list shows: a 160 x 120 JPEG of at most 8 KB.
    const QString picture = stick.Root() + "/VIDEO/Holiday 2009 - beach.JPG";
    const test::MediaProbe probed = test::ProbeMedia(picture);
    ASSERT_EQ(probed.Streams.size(), 1) << probed.Error.toStdString();
    EXPECT_EQ(probed.Streams.first().value("codec_name").toString(), "mjpeg");
    EXPECT_EQ(probed.Streams.first().value("width").toInt(), 160);
    EXPECT_EQ(probed.Streams.first().value("height").toInt(), 120);
    EXPECT_GT(QFileInfo(picture).size(), 0);
    EXPECT_LE(QFileInfo(picture).size(), 8 * 1024);
    QStringList made = onStick + QStringList{"VIDEO", "VIDEO/Holiday 2009 - beach.JPG", "VIDEO/Holiday 2009 - beach.mp4"};
    made.sort();
    EXPECT_EQ(test::EntriesBelow(stick.Root()), made);
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
}

TEST_F(PspStickJobTest, AStoppedJobTakesTheVideosPictureWithIt)
{
    FatVolume& stick = *Stick;
    ASSERT_TRUE(stick.Mounted()) << stick.Error.toStdString();
    const QString input = Inputs.filePath("long clip.mp4");
    MakeClip(input, 60);
    Form->OpenRadioButton->setChecked(true);
    Form->OpenEdit->setText(input);
    Form->FolderEdit->setText(stick.Root());
    Form->AudioCheckBox->setChecked(false);
    Form->ConvertButton->click();
    // Both names are made before the converter starts.
    ASSERT_TRUE(WaitForConverterStart());
    ASSERT_TRUE(QFile::exists(stick.Root() + "/VIDEO/long clip.JPG")) << test::EntriesBelow(stick.Root()).join(", ").toStdString();
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd()) << Form->Log.Text().toStdString();
    EXPECT_EQ(Form->Log.Lines().mid(Form->Log.Lines().size() - 2), (QStringList{"Stopped.", ""}));
    // Deleted beside the window, which does not wait for the stick.
    EXPECT_TRUE(test::RunUntil([&] { return test::EntriesBelow(stick.Root() + "/VIDEO").isEmpty(); }, 10000))
        << test::EntriesBelow(stick.Root() + "/VIDEO").join(", ").toStdString();
}

// A stick whose driver refuses a name beyond ASCII (fusefat does, as some FAT drivers do): the name
// is made again from ASCII letters, numbered as ever, and the user's file of that name stays.
TEST_F(PspStickJobTest, ANameTheStickRefusesIsMadeAgainInAsciiAndNeverOverwrites)
{
    FatVolume& stick = *Stick;
    ASSERT_TRUE(stick.Mounted()) << stick.Error.toStdString();
    const QString title = QString::fromUtf8("Café Crème 日本");
    const QString input = Inputs.filePath(title + ".mp4");
    MakeClip(input, 2);
    ASSERT_TRUE(QDir(stick.Root()).mkpath("VIDEO"));
    // The name the title is written as in ASCII is taken already.
    const QString users = stick.Root() + "/VIDEO/Cafe Creme ri ben.mp4";
    test::WriteTestFile(users, "the user's own video");

    Form->OpenRadioButton->setChecked(true);
    Form->OpenEdit->setText(input);
    Form->FolderEdit->setText(stick.Root());
    Form->AudioCheckBox->setChecked(false);
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(120000)) << Form->Log.Text().toStdString();

    const QString output = stick.Root() + "/VIDEO/Cafe Creme ri ben (1).mp4";
    EXPECT_EQ(Form->Log.Last(), "Output video file: " + output) << Form->Log.Text().toStdString();
    // The handheld's list still shows the title as it was.
    EXPECT_TRUE(test::MediaMeets(output, {test::PspVideo(), test::TitleIs(title)}));
    EXPECT_EQ(test::ReadAll(users), "the user's own video");
    EXPECT_TRUE(QFile::exists(stick.Root() + "/VIDEO/Cafe Creme ri ben (1).JPG"));
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
}

// A recording whose estimated PSP video passes FAT's largest file is refused before anything is
// written, whatever room the volume has.
class FatLimitTest : public FormFixture {
protected:
    void SetUp() override
    {
        const QString unavailable = FatVolume::Unavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
        Stick = std::make_unique<FatVolume>(QStringList{"PSP/GAME"});
        FormFixture::SetUp();
    }
    void TearDown() override
    {
        FormFixture::TearDown();
        Stick.reset();
    }

    // The prober's answer for a source with a picture and sound lasting `seconds`.
    QString ProberPlan(double seconds)
    {
        const QString path = test::WriteTestFile(
            Reports.filePath("probe.json"),
            QStringLiteral(R"({"streams": [{"codec_type": "video"}, {"codec_type": "audio"}],)"
                           R"( "format": {"duration": "%1"}})")
                .arg(seconds, 0, 'f', 6)
                .toUtf8());
        return "cat " + path + "\n";
    }

    QTemporaryDir Inputs;
    QTemporaryDir Reports;
    std::unique_ptr<FatVolume> Stick;
};

TEST_F(FatLimitTest, AVideoLargerThanAFatFileCanBeIsRefusedBeforeConverting)
{
    ASSERT_TRUE(Stick->Mounted()) << Stick->Error.toStdString();
    struct LengthCase {
        const char* What;
        double Seconds;
        bool Refused;
    };
    // The PSP form writes about 100,800 bytes a second: 4 GiB is about 42,600 s.
    const std::vector<LengthCase> cases = {{"a fourteen-hour recording", 50000, true}, {"an eleven-hour one", 40000, false}};
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_EQ(EstimatedOutputBytes(c.Seconds, false) > FatLargestFile, c.Refused);
        Desk.Messages.clear();
        Tools.SetPlan("clipora-probe", ProberPlan(c.Seconds));
        Tools.SetPlan("ffmpeg", "output 100\n");
        Form->OpenRadioButton->setChecked(true);
        Form->OpenEdit->setText(test::WriteTestFile(Inputs.filePath("long.mp4")));
        Form->FolderEdit->setText(Stick->Root());
        Form->AudioCheckBox->setChecked(false);
        Form->ConvertButton->click();
        ASSERT_TRUE(WaitForJobEnd(20000)) << Form->Log.Text().toStdString();
        // The small stick has no room for either: below FAT's limit the room is what refuses it.
        ASSERT_EQ(Desk.Messages.size(), 1);
        if (c.Refused)
            EXPECT_EQ(Desk.Messages.first(), TooLargeForVolumeText);
        else
            EXPECT_TRUE(Desk.Messages.first().startsWith("Not enough free space")) << Desk.Messages.first().toStdString();
        // The converter may still have held the file when the refusal deleted it: the FAT driver
        // keeps it under a hidden name until the converter's descriptor is released, which comes
        // after the job's end.
        EXPECT_TRUE(test::RunUntil([&] { return test::EntriesBelow(Stick->Root() + "/VIDEO").isEmpty(); }, 5000))
            << "a refused job left a file: " << test::EntriesBelow(Stick->Root() + "/VIDEO").join(", ").toStdString();
    }
}

// FFmpeg's pictures all come out larger than the handheld shows: every quality is tried, coarser
// each time, and the video stays without a picture rather than with one the list would not show.
TEST_F(FatLimitTest, APictureThatStaysTooLargeIsLeftOutAndTheVideoStays)
{
    ASSERT_TRUE(Stick->Mounted()) << Stick->Error.toStdString();
    const QString qualities = Reports.filePath("qualities");
    Tools.SetPlan("clipora-probe", ProberPlan(20));
    // Each run leaves its arguments; the last is the last picture tried.
    Tools.SetPlan("ffmpeg", "args " + qualities + "\noutput 9000\n");
    Form->OpenRadioButton->setChecked(true);
    Form->OpenEdit->setText(test::WriteTestFile(Inputs.filePath("clip.mp4")));
    Form->FolderEdit->setText(Stick->Root());
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(20000)) << Form->Log.Text().toStdString();

    EXPECT_EQ(Form->Log.Last(), "Output video file: " + Stick->Root() + "/VIDEO/clip.mp4");
    EXPECT_EQ(test::EntriesBelow(Stick->Root() + "/VIDEO"), QStringList{"clip.mp4"});
    const QList<QByteArray> last = test::ReadAll(qualities).split('\0');
    const qsizetype quality = last.indexOf("-q:v");
    ASSERT_GE(quality, 0) << "the last FFmpeg made no picture";
    EXPECT_EQ(last.value(quality + 1), "31") << "the coarsest quality was not the last tried";
}

class RoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString unavailable = SmallTmpfs::Unavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
    }
};

TEST_F(RoomTest, AVolumeTooSmallForTheEstimateGivesTheRefusalWithItsNumbers)
{
    SmallTmpfs volume(2 << 20);
    ASSERT_TRUE(volume.Mounted());
    ASSERT_EQ(FolderFreeBytes(volume.Path()), std::optional<std::int64_t>(2 << 20));
    // A minute of PSP video: 6,048,000 bytes; 2 MiB are 2,097,152 bytes.
    EXPECT_EQ(FreeSpaceRefusal(volume.Path(), 60.0, false),
              "Not enough free space in the output folder: about 7 MB needed, 3 MB free.");
    // Two minutes of MP3 fit: 2,016,000 bytes.
    EXPECT_EQ(FreeSpaceRefusal(volume.Path(), 120.0, true), std::nullopt);
    EXPECT_EQ(FreeSpaceRefusal(volume.Path(), 125.0, true),
              "Not enough free space in the output folder: about 3 MB needed, 3 MB free.");
    // Without a length nothing is estimated.
    EXPECT_EQ(FreeSpaceRefusal(volume.Path(), std::nullopt, false), std::nullopt);
    EXPECT_FALSE(DiskFull(volume.Path()));
}

TEST_F(RoomTest, AVolumeThatFillsWhileFfmpegWritesIsFullUntilThePartialOutputGoes)
{
    // 4 MiB, of which the user's own file takes 2.5: 1.5 MiB stay free, more than the threshold and
    // less than the 2 MB that 20 s of PSP video take.
    SmallTmpfs volume(4 << 20);
    ASSERT_TRUE(volume.Mounted());
    test::WriteTestFile(volume.Path() + "/mine.bin", QByteArray(5 << 19, 'm'));
    const auto before = test::FolderChecksums(volume.Path());
    ASSERT_GT(*FolderFreeBytes(volume.Path()), DiskFullThreshold);
    EXPECT_FALSE(DiskFull(volume.Path()));
    QTemporaryDir clips;
    const QString clip = clips.filePath("long.mp4");
    MakeClip(clip, 20);

    const QString output = FreeOutputFileName(volume.Path(), "long", ".mp4");
    const QStringList form = FfmpegPspForm(QStringLiteral(CLIPORA_BIN_DIR), clip, output, "long");
    const test::ToolRun run = test::RunToolQuietly(form.first(), form.mid(1));
    ASSERT_FALSE(run.Succeeded) << "20 s of video fitted in 1.5 MiB";
    // Asked while the partial output still takes the volume's space, as the job must ask.
    EXPECT_TRUE(DiskFull(volume.Path())) << *FolderFreeBytes(volume.Path());
    QFile::remove(output);
    EXPECT_FALSE(DiskFull(volume.Path())) << "deleting the partial output gave no space back";
    EXPECT_EQ(test::FolderChecksums(volume.Path()), before);
}

}  // namespace
}  // namespace clipora

namespace clipora {
namespace {

// A stick whose file system stops answering while a job writes onto it: the job asks no more of it
// than its time limit allows, ends with the line that says why, and the window keeps answering.
class StalledStickTest : public FormFixture {
protected:
    void SetUp() override
    {
        const QString unavailable = FatVolume::Unavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
        Stick = std::make_unique<FatVolume>(QStringList{"PSP/GAME"});
        VolumeTimeLimit = std::chrono::milliseconds{500};
        FormFixture::SetUp();
        TmpDir.emplace(Temp.path());
    }
    void TearDown() override
    {
        if (Stick)
            Stick->Resume();
        FormFixture::TearDown();
        TmpDir.reset();
        Stick.reset();
    }
    QTemporaryDir Inputs;
    QTemporaryDir Temp;
    QTemporaryDir Gates;
    std::unique_ptr<FatVolume> Stick;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
};

TEST_F(StalledStickTest, AStickThatStopsAnsweringEndsTheJobWithALineAndTheWindowStaysUsable)
{
    ASSERT_TRUE(Stick->Mounted()) << Stick->Error.toStdString();
    const QString gate = Gates.filePath("go");
    Tools.SetPlan("clipora-probe", "exit 2\n");
    // The converter writes its whole output, then waits; its end comes while the stick is stalled.
    Tools.SetPlan("ffmpeg", "output 100\nwait-file " + gate + "\n");
    Form->OpenRadioButton->setChecked(true);
    Form->OpenEdit->setText(test::WriteTestFile(Inputs.filePath("clip.avi")));
    Form->FolderEdit->setText(Stick->Root());
    Form->ConvertButton->click();
    const QString output = Stick->Root() + "/VIDEO/clip.mp4";
    ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning() || QFileInfo(output).size() == 100; }));
    ASSERT_TRUE(Form->JobRunning()) << Form->Log.Text().toStdString();

    Stick->Stall();
    int ticks = 0;
    QObject::connect(&Heartbeat, &QTimer::timeout, [&] { ++ticks; });
    test::WriteTestFile(gate);
    // The volume cannot settle while the stick is stalled: only the job's end is awaited.
    ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning(); }, 20000)) << Form->Log.Text().toStdString();
    const int ticksAtTheEnd = ticks;

    EXPECT_EQ(Form->Log.Last(), VolumeStalledLine) << Form->Log.Text().toStdString();
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
    EXPECT_EQ(Form->ConvertButton->text(), "&Convert");
    // The window goes on with its own events while the stick is still stalled.
    ASSERT_TRUE(test::RunTicks(Heartbeat, 3));
    EXPECT_GE(ticks, ticksAtTheEnd + 3);
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
    // Once the stick answers again, nothing of the job is left on it.
    Stick->Resume();
    ASSERT_TRUE(SettleVolumes());
    EXPECT_EQ(test::EntriesBelow(Stick->Root() + "/VIDEO"), QStringList{});
}

// Stop while the stick hangs under a running FFmpeg: the click gives the window back at once, with
// no wait on the stick, and what the job made there goes once the stick answers again.
TEST_F(StalledStickTest, StopOnAStalledStickAnswersAtOnceAndLeavesNothingOnceTheStickAnswers)
{
    ASSERT_TRUE(Stick->Mounted()) << Stick->Error.toStdString();
    Tools.SetPlan("clipora-probe", "exit 2\n");
    Tools.SetPlan("ffmpeg", "output 100\nsleep 60000\n");
    Form->OpenRadioButton->setChecked(true);
    Form->OpenEdit->setText(test::WriteTestFile(Inputs.filePath("clip.avi")));
    Form->FolderEdit->setText(Stick->Root());
    Form->ConvertButton->click();
    const QString output = Stick->Root() + "/VIDEO/clip.mp4";
    ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning() || QFileInfo(output).size() == 100; }));
    ASSERT_TRUE(Form->JobRunning()) << Form->Log.Text().toStdString();
    ASSERT_TRUE(QFile::exists(Stick->Root() + "/VIDEO/clip.JPG"));

    Stick->Stall();
    QElapsedTimer click;
    click.start();
    Form->ConvertButton->click();
    const qint64 clickMs = click.elapsed();
    // One wait on the stick would take the volume's whole time limit.
    EXPECT_LT(clickMs, VolumeTimeLimit.count()) << "the Stop click waited for the stick";
    EXPECT_FALSE(Form->JobRunning());
    EXPECT_EQ(Form->Log.Lines().mid(Form->Log.Count() - 2), (QStringList{"Stopped.", ""}));
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
    ASSERT_TRUE(test::RunTicks(Heartbeat, 3));

    Stick->Resume();
    ASSERT_TRUE(SettleVolumes());
    EXPECT_EQ(test::EntriesBelow(Stick->Root() + "/VIDEO"), QStringList{});
}

// The stick hangs as the PSP stage reserves its names: the job ends, and what the reservation made
// once the stick answered again (the video's and the picture's names) goes too.
TEST_F(StalledStickTest, AReservationTheJobGaveUpLeavesNoEmptyFilesOnceTheStickAnswers)
{
    ASSERT_TRUE(Stick->Mounted()) << Stick->Error.toStdString();
    const QString gate = Gates.filePath("go");
    Tools.SetPlan("clipora-probe", "exit 2\n");
    // MEncoder writes into the job's own folder, off the stick; the PSP stage then reserves on it.
    Tools.SetPlan("mencoder", "pid " + Gates.filePath("mencoder") + "\noutput 100\nwait-file " + gate + "\n");
    Tools.SetPlan("ffmpeg", "output 100\n");
    Form->OpenRadioButton->setChecked(true);
    Form->OpenEdit->setText(test::WriteTestFile(Inputs.filePath("clip.flv")));
    Form->FolderEdit->setText(Stick->Root());
    Form->ConvertButton->click();
    ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning() || QFile::exists(Gates.filePath("mencoder")); }));
    ASSERT_TRUE(Form->JobRunning()) << Form->Log.Text().toStdString();

    Stick->Stall();
    test::WriteTestFile(gate);
    ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning(); }, 20000)) << Form->Log.Text().toStdString();
    EXPECT_EQ(Form->Log.Last(), VolumeStalledLine) << Form->Log.Text().toStdString();

    Stick->Resume();
    ASSERT_TRUE(SettleVolumes());
    EXPECT_EQ(test::EntriesBelow(Stick->Root() + "/VIDEO"), QStringList{});
}

// A local video whose folder hangs (a stick, a share) while the job looks for the subtitle files
// beside it: the window goes on answering, and the video is converted without them.
TEST_F(StalledStickTest, TheFilesBesideASourceOnAStalledStickAreNotWaitedFor)
{
    ASSERT_TRUE(Stick->Mounted()) << Stick->Error.toStdString();
    MediaOptions options;
    options.Subtitles = SubtitleMode::Always;
    WriteMediaOptions(Tools.Path() + SettingsFileName, options);
    const QString gate = Gates.filePath("probe");
    const QString prober = Gates.filePath("prober.pid");
    // The prober answers, as for a film with a picture and sound, once the stick has stalled.
    Tools.SetPlan("clipora-probe", "pid " + prober + "\nwait-file " + gate + "\ncat " + QStringLiteral(CLIPORA_TEST_DATA) +
                                 "ffprobe-5.1-two-audio-tracks.json\n");
    Tools.SetPlan("ffmpeg", "output 100\n");
    const QString input = test::WriteTestFile(Stick->Root() + "/film.mkv");
    test::WriteTestFile(Stick->Root() + "/film.srt", "1\n00:00:00,000 --> 00:00:01,000\nhi\n");
    Form->OpenRadioButton->setChecked(true);
    Form->OpenEdit->setText(input);
    Form->FolderEdit->setText(Output.path());
    Form->AudioCheckBox->setChecked(false);
    Form->ConvertButton->click();
    ASSERT_TRUE(test::RunUntil([&] { return test::PidFromFile(prober) > 0; })) << Form->Log.Text().toStdString();

    Stick->Stall();
    test::WriteTestFile(gate);
    // The window's own events go on while the job waits for the stick: a listing of the stick on
    // the window's thread would hold them until it answers.
    EXPECT_TRUE(test::RunTicks(Heartbeat, 3, 2000)) << "the window stood still while the stick hung";
    ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning(); }, 20000)) << Form->Log.Text().toStdString();
    EXPECT_EQ(Form->Log.Last(), "Output video file: " + OutFolder() + "film.mp4") << Form->Log.Text().toStdString();
    Stick->Resume();
}

}  // namespace
}  // namespace clipora
