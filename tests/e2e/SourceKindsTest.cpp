// The kinds of files people really have, each through the real window and the real tools in both
// modes: videos without sound, an animated GIF, sound files with and without a cover picture,
// odd sound layouts and a Flash video without sound. Every PSP video is one the handheld plays
// and lasts as long as its source; every MP3 likewise; a source without sound refuses the MP3 in
// two lines and leaves nothing behind.
#include "support/FormFixture.h"
#include "support/MediaChecks.h"
#include "support/ToolRun.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>
#include <optional>
#include <vector>

namespace clipora {
namespace {

using test::FormFixture;
using test::ToolFolder;

// One row of the corpus. Making carries the inputs as well as the codecs, so SetUp adds just the
// general switches before it and the path after it. The suffix of Name lets ffmpeg pick the
// container, and HasSound picks the branch the MP3 test checks.
struct SourceKind {
    const char* Case;
    QString Name;
    QStringList Making;   // ffmpeg's arguments after the inputs that make the file
    bool HasSound;
};

// Three seconds of test picture and test sound; each kind takes what it needs of them.
const QStringList TestPicture = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3"};
const QStringList TestSound = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3"};

// The order of the inputs sets the numbers in "-map": with TestPicture before TestSound the
// picture is 0 and the sound 1, and a further input is 2, as in "dubbed.mkv". The covered MP3 has
// its sound first, so there the cover is 1:v.
std::vector<SourceKind> Kinds()
{
    // testsrc gives RGB; without yuv420p libx264 would keep full colour resolution, a profile many
    // players cannot decode.
    const QStringList h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    return {
        {"video without sound", "muted.mp4", TestPicture + h264, false},
        {"animated GIF", "moving.gif",
         {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2.5"}, false},
        {"MP3 without a cover", "song.mp3", TestSound + QStringList{"-c:a", "libmp3lame"}, true},
        {"MP3 with a cover", "covered.mp3",
         TestSound + QStringList{"-f", "lavfi", "-i", "testsrc=size=300x300:rate=1:duration=1", "-map", "0:a",
                                 "-map", "1:v", "-frames:v", "1", "-c:a", "libmp3lame", "-c:v", "mjpeg",
                                 "-disposition:v", "attached_pic", "-id3v2_version", "3"},
         true},
        {"WAV, mono at 22 kHz", "voice.wav",
         {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=22050:duration=3"}, true},
        {"video with 5.1 sound", "surround.mp4",
         TestPicture + TestSound +
             QStringList{"-filter_complex", "[1:a]pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0[a]", "-map", "0:v",
                         "-map", "[a]"} +
             h264 + QStringList{"-c:a", "aac"},
         true},
        {"video with two sound tracks", "dubbed.mkv",
         TestPicture + TestSound +
             QStringList{"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=3", "-map", "0:v",
                         "-map", "1:a", "-map", "2:a"} +
             h264 + QStringList{"-c:a", "aac"},
         true},
        {"Flash video without sound, through MEncoder", "muted.flv", TestPicture + QStringList{"-c:v", "flv"}, false},
    };
}

// GoogleTest finds this through the namespace of SourceKind, so it must stay beside the type;
// failures then show the case instead of raw bytes.
void PrintTo(const SourceKind& kind, std::ostream* out)
{
    *out << kind.Case;
}

// The duration ffprobe gives the whole file.
double DurationOf(const QString& path)
{
    const std::optional<QByteArray> json = test::RunTool(
        "ffprobe", {"-v", "error", "-print_format", "json", "-show_entries", "format=duration", path});
    return json ? QJsonDocument::fromJson(*json).object().value("format").toObject().value("duration").toString().toDouble()
                : -1;
}

class SourceKindsTest : public FormFixture, public ::testing::WithParamInterface<SourceKind> {
protected:
    SourceKindsTest() : FormFixture(ToolFolder::Tools::Real) {}

    void SetUp() override
    {
        FormFixture::SetUp();
        TmpDir.emplace(Temp.path());
        const SourceKind& kind = GetParam();
        Source = Inputs.filePath(kind.Name);
        // A fatal failure here skips the test body, though TearDown still runs.
        ASSERT_TRUE(test::RunTool(QStringLiteral(CLIPORA_BIN_DIR) + "ffmpeg",
                                  QStringList{"-v", "error", "-y"} + kind.Making + QStringList{Source}));
        // Measured, not assumed from the recipe, because codecs round up to whole frames: 3
        // seconds at 44100 Hz are 132300 samples, about 114.8 MP3 frames of 1152.
        SourceSeconds = DurationOf(Source);
        ASSERT_GT(SourceSeconds, 1.0);
        Form->OpenRadioButton->setChecked(true);
        Form->OpenEdit->setText(Source);
        Form->FolderEdit->setText(Output.path());
    }

    void TearDown() override
    {
        // The base class finishes first, so TmpDir stays in place until the fixture's own teardown
        // is over.
        FormFixture::TearDown();
        TmpDir.reset();
    }

    // Sets the mode before the click that starts the job, then waits up to two minutes. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value; callers
    // therefore check the log's size before reading its end.
    QStringList Convert(bool mp3)
    {
        Form->AudioCheckBox->setChecked(mp3);
        Form->ConvertButton->click();
        EXPECT_TRUE(WaitForJobEnd(120000)) << "the job did not end";
        // Holds for a refused source too: the refusal belongs in the log, not in a message.
        EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
        return Form->Log.Lines();
    }

    QString Source;
    double SourceSeconds = 0;
    QTemporaryDir Temp;
    QTemporaryDir Inputs;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
};

TEST_P(SourceKindsTest, BecomesAPspVideoAsLongAsTheSource)
{
    const QString stem = QFileInfo(Source).completeBaseName();
    const QString output = OutFolder() + stem + ".mp4";
    const QStringList log = Convert(false);

    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "Output video file: " + output) << log.join(" | ").toStdString();
    EXPECT_TRUE(test::MediaMeets(output, {test::PspVideo(), test::DurationNear(SourceSeconds, test::FrameDurationTolerance)}));
    // An exact list, so an intermediate file left beside the video fails the test as well.
    EXPECT_EQ(test::EntriesBelow(Output.path()), QStringList{stem + ".mp4"});
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
}

TEST_P(SourceKindsTest, BecomesAnMp3OrSaysThatItHasNoSound)
{
    const SourceKind& kind = GetParam();
    const QString stem = QFileInfo(Source).completeBaseName();
    const QStringList log = Convert(true);

    if (kind.HasSound) {
        const QString output = OutFolder() + stem + ".mp3";
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), "Output audio file: " + output) << log.join(" | ").toStdString();
        EXPECT_TRUE(test::MediaMeets(output, {test::Mp3Audio(), test::DurationNear(SourceSeconds, test::FrameDurationTolerance)}));
        EXPECT_EQ(test::EntriesBelow(Output.path()), QStringList{stem + ".mp3"});
    } else {
        // Guards the mid() below, whose start would be negative for a shorter log. Lines before
        // the last two are left open.
        ASSERT_GE(log.size(), 2);
        EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"The source has no audio.", "Can't create output file."}))
            << log.join(" | ").toStdString();
        EXPECT_EQ(test::EntriesBelow(Output.path()), QStringList{});
    }
    // Checked after both branches: a refusal must free the window just as a finished job does.
    EXPECT_TRUE(Form->OpenEdit->isEnabled());
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
}

// Test names may hold only letters, digits and underscores, so "WAV, mono at 22 kHz" becomes
// "WAV__mono_at_22_kHz". Two cases must not become the same name, since GoogleTest rejects
// duplicates.
INSTANTIATE_TEST_SUITE_P(Corpus, SourceKindsTest, ::testing::ValuesIn(Kinds()), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.Case))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

}  // namespace
}  // namespace clipora
