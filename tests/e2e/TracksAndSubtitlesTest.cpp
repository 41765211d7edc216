// Films and series end to end with the real FFmpeg: a source with two sound tracks and subtitle
// tracks, a subtitle file beside a video, and the options that choose among them. Which sound was
// taken is heard in the output (each track is a tone of its own); subtitles drawn into the picture
// are seen where they are drawn, and only there.
#include "app/Settings.h"
#include "support/FormFixture.h"
#include "support/MediaChecks.h"
#include "support/ToolRun.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <memory>

namespace clipora {
namespace {

using test::FormFixture;
using test::ToolFolder;

constexpr int EnglishTone = 440;
constexpr int JapaneseTone = 1000;

// A subtitle that lasts the whole clip, in big letters.
QByteArray SubRip(const QByteArray& text)
{
    return "1\n00:00:00,000 --> 00:00:03,000\n" + text + "\n";
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

class TracksAndSubtitlesTest : public FormFixture {
protected:
    TracksAndSubtitlesTest() : FormFixture(ToolFolder::Tools::Real) {}

    // The film, made once: a plain grey picture, the English sound first, the Japanese one marked as
    // the default, a full English subtitle track and forced English signs.
    static void SetUpTestSuite()
    {
        Sources = std::make_unique<QTemporaryDir>();
        WriteBytes(Sources->filePath("full.srt"), SubRip("ENGLISH WORDS HERE"));
        WriteBytes(Sources->filePath("signs.srt"), SubRip("A SIGN ON THE WALL OF THE OLD SHOP"));
        const auto tone = [](int hz) { return "sine=frequency=" + QString::number(hz) + ":sample_rate=48000:duration=3"; };
        test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:size=640x360:rate=25:duration=3",
                               "-f", "lavfi", "-i", tone(EnglishTone), "-f", "lavfi", "-i", tone(JapaneseTone),
                               "-i", Sources->filePath("full.srt"), "-i", Sources->filePath("signs.srt"),
                               "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s", "-map", "4:s",
                               "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                               "-c:s", "srt",
                               "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=jpn",
                               "-metadata:s:s:0", "language=eng", "-metadata:s:s:1", "language=eng",
                               "-disposition:a:0", "0", "-disposition:a:1", "default",
                               "-disposition:s:0", "0", "-disposition:s:1", "forced",
                               Sources->filePath("film.mkv")});
        // A video with one untagged sound track, as most downloads are.
        test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:size=640x360:rate=25:duration=3",
                               "-f", "lavfi", "-i", tone(EnglishTone), "-c:v", "libx264", "-preset", "ultrafast",
                               "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", Sources->filePath("clip.mp4")});
    }
    static void TearDownTestSuite() { Sources.reset(); }

    void SetUp() override
    {
        FormFixture::SetUp();
        Form->OpenRadioButton->setChecked(true);
    }

    // Copies a source into the user's folder under `name`.
    QString UserFile(const QString& source, const QString& name)
    {
        const QString path = Inputs.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(Sources->filePath(source), path));
        return path;
    }

    // Converts `input` with `options` saved as the user saves them, and gives the job's log.
    QStringList Convert(const QString& input, const MediaOptions& options, bool mp3 = false)
    {
        WriteMediaOptions(Tools.Path() + SettingsFileName, options);
        Form->OpenEdit->setText(input);
        Form->FolderEdit->setText(Output.path());
        Form->AudioCheckBox->setChecked(mp3);
        Form->ConvertButton->click();
        EXPECT_TRUE(WaitForJobEnd(120000)) << "the job did not end";
        return Form->Log.Lines();
    }

    // The output a job's log names in its last line.
    static QString OutputOf(const QStringList& log)
    {
        const QString line = log.isEmpty() ? QString() : log.last();
        EXPECT_TRUE(line.startsWith("Output ")) << log.join(" | ").toStdString();
        return line.section(": ", 1);
    }

    static MediaOptions Options(const QString& sound, SubtitleMode mode)
    {
        MediaOptions options;
        options.Sound = sound;
        options.Subtitles = mode;
        options.SubtitleLanguage = "en";
        return options;
    }

    static std::unique_ptr<QTemporaryDir> Sources;
    QTemporaryDir Inputs;
};

std::unique_ptr<QTemporaryDir> TracksAndSubtitlesTest::Sources;

TEST_F(TracksAndSubtitlesTest, TheSoundAndSubtitlesTheOptionsChooseAreWhatThePspFileHolds)
{
    const QString film = UserFile("film.mkv", "film.mkv");

    // As the file marks it: the Japanese sound, and the English subtitles drawn, as it is foreign.
    const QStringList marked = Convert(film, Options("", SubtitleMode::Foreign));
    // Said once, before the conversion's own lines.
    EXPECT_EQ(marked.first(), "Sound: Japanese (2 tracks); subtitles: English, drawn into the picture.")
        << marked.join(" | ").toStdString();
    EXPECT_EQ(marked.count("Sound: Japanese (2 tracks); subtitles: English, drawn into the picture."), 1);
    const QString drawn = OutputOf(marked);
    EXPECT_TRUE(test::MediaMeets(drawn, {test::PspVideo(), test::DurationNear(3.0, 0.2)}));
    EXPECT_NEAR(test::ToneOf(drawn), JapaneseTone, 20);

    // Never: the same sound, a clean picture.
    const QStringList never = Convert(film, Options("ja", SubtitleMode::Never));
    EXPECT_TRUE(never.contains("Sound: Japanese (2 tracks); no subtitles.")) << never.join(" | ").toStdString();
    const QString plain = OutputOf(never);
    EXPECT_NEAR(test::ToneOf(plain), JapaneseTone, 20);
    EXPECT_TRUE(test::DrawnOnlyAtTheBottom(drawn, plain));

    // The English sound chosen: its forced signs are drawn even with subtitles "Never".
    const QStringList english = Convert(film, Options("eng", SubtitleMode::Never));
    EXPECT_TRUE(english.contains("Sound: English (2 tracks); subtitles: English, drawn into the picture."))
        << english.join(" | ").toStdString();
    const QString signs = OutputOf(english);
    EXPECT_TRUE(test::IsPspVideo(signs));
    EXPECT_NEAR(test::ToneOf(signs), EnglishTone, 20);
    EXPECT_TRUE(test::DrawnOnlyAtTheBottom(signs, plain));
    // The signs are another text than the full track's.
    EXPECT_GT(test::MeanLumaDifference(test::LumaAtOneSecond(signs), test::LumaAtOneSecond(drawn), 220, 272), 1.0);
}

TEST_F(TracksAndSubtitlesTest, AnMp3TakesTheChosenSoundTrack)
{
    const QString film = UserFile("film.mkv", "film.mkv");
    const QStringList log = Convert(film, Options("en", SubtitleMode::Always), true);
    EXPECT_TRUE(log.contains("Sound: English (2 tracks).")) << log.join(" | ").toStdString();
    EXPECT_TRUE(test::MediaMeets(OutFolder() + "film.mp3", {test::Mp3Audio()}));
    EXPECT_NEAR(test::ToneOf(OutFolder() + "film.mp3"), EnglishTone, 20);
}

TEST_F(TracksAndSubtitlesTest, ASubtitleFileBesideTheVideoIsDrawnWhateverItsNameHolds)
{
    // Every character a filter graph reads as its own syntax.
    const QString base = QStringLiteral("it's: [a], b; c\\d=e");
    const QString video = UserFile("clip.mp4", base + ".mp4");
    WriteBytes(Inputs.filePath(base + ".en.srt"), SubRip("WORDS FROM THE FILE"));

    const QStringList log = Convert(video, Options("", SubtitleMode::Always));
    EXPECT_TRUE(log.contains("Sound: unknown language; subtitles: English, drawn into the picture."))
        << log.join(" | ").toStdString();
    const QString drawn = OutputOf(log);
    EXPECT_TRUE(test::MediaMeets(drawn, {test::PspVideo(), test::DurationNear(3.0, 0.2)}));

    const QString plain = OutputOf(Convert(video, Options("", SubtitleMode::Never)));
    ASSERT_NE(drawn, plain);
    EXPECT_TRUE(test::DrawnOnlyAtTheBottom(drawn, plain));
}

// A source whose one subtitle track neither says its language nor is marked default, as a DVD's own
// VOB (its languages are in the IFO beside it): subtitles "Always" draw it.
TEST_F(TracksAndSubtitlesTest, AlwaysDrawsTheOneSubtitleTrackThatSaysNoLanguage)
{
    const QString video = Inputs.filePath("untagged.mkv");
    test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:size=640x360:rate=25:duration=3",
                           "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-i",
                           Sources->filePath("full.srt"), "-map", "0:v", "-map", "1:a", "-map", "2:s", "-c:v",
                           "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-c:s", "srt",
                           // No track is marked default unless told.
                           "-default_mode", "passthrough", video});

    const QStringList log = Convert(video, Options("", SubtitleMode::Always));
    EXPECT_TRUE(log.contains("Sound: unknown language; subtitles: unknown language, drawn into the picture."))
        << log.join(" | ").toStdString();
    const QString drawn = OutputOf(log);
    EXPECT_TRUE(test::MediaMeets(drawn, {test::PspVideo(), test::DurationNear(3.0, 0.2)}));

    const QStringList never = Convert(video, Options("", SubtitleMode::Never));
    EXPECT_TRUE(never.contains("Sound: unknown language; no subtitles.")) << never.join(" | ").toStdString();
    const QString plain = OutputOf(never);
    ASSERT_NE(drawn, plain);
    EXPECT_TRUE(test::DrawnOnlyAtTheBottom(drawn, plain));
}

TEST_F(TracksAndSubtitlesTest, SubtitlesThatCannotBeDrawnLeaveThePictureWithoutThem)
{
    const QString video = UserFile("clip.mp4", "broken.mp4");
    WriteBytes(Inputs.filePath("broken.en.srt"), QByteArray("\x00\x01\x02 not subtitles \xff\xfe", 20).repeated(50));

    const QStringList log = Convert(video, Options("", SubtitleMode::Always));
    EXPECT_TRUE(log.contains("The subtitles could not be drawn into the picture; the video is converted without them."))
        << log.join(" | ").toStdString();
    EXPECT_EQ(log.last(), "Output video file: " + OutFolder() + "broken.mp4");
    EXPECT_TRUE(test::MediaMeets(OutFolder() + "broken.mp4", {test::PspVideo(), test::DurationNear(3.0, 0.2)}));
}

}  // namespace
}  // namespace clipora
