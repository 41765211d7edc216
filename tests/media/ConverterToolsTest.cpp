// The command forms as the converters receive them: the program from the program folder, the two
// paths each as one argument in its place, and every other argument the program's own.
#include "media/ConverterTools.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace clipora {
namespace {

using FormMaker = QStringList (*)(const QString&, const QString&, const QString&);

struct CommandForm {
    const char* Name;
    FormMaker Make;
    QString Tool;
    QString InputFlag;    // the argument before the input; empty: the input comes first
    QString OutputFlag;   // the argument before the output; empty: the output comes last
};

struct Paths {
    const char* Case;
    QString AppFolder;
    QString Input;
    QString Output;
};

const std::vector<CommandForm> Forms = {
    {"MEncoder AVI", &MencoderAviForm, "mencoder", "", "-o"},
    {"FFmpeg PSP", &FfmpegPspForm, "ffmpeg", "-i", ""},
    {"FFmpeg MP3", &FfmpegAudioForm, "ffmpeg", "-i", ""},
    {"FFmpeg PSP with a silent track", &FfmpegPspSilentForm, "ffmpeg", "-i", ""},
    {"FFmpeg PSP with the cover picture",
     [](const QString& a, const QString& i, const QString& o) { return FfmpegPspStillForm(a, i, o, true, 3.5); },
     "ffmpeg", "-i", ""},
    {"FFmpeg PSP on black, length unknown",
     [](const QString& a, const QString& i, const QString& o) { return FfmpegPspStillForm(a, i, o, false, {}); },
     "ffmpeg", "-i", ""},
};

const std::vector<Paths> PathCases = {
    {"plain", "/app/", "/v/clip.flv", "/o/clip.mp4"},
    {"blanks and quotes", "/my apps/", "/v/a \"b\" c.flv", "/o/x \" -y -i y \".mp4"},
    {"names that read as options", "/app/", "-vf scale=1:1", "-map 0:s -f psp"},
    {"filter and list characters", "/a=b/", "/v/x=1:y,2;[0].flv", "/o/movie='x'[out].mp4"},
    {"non-ASCII and trailing blanks", "/ä/", "/v/Grüße .flv", "/o/Видео  .mp3"},
};

// The form with the program and the two paths replaced by markers: what the program adds itself.
QStringList OwnPart(QStringList argv, qsizetype input, qsizetype output)
{
    argv[0] = "<program>";
    argv[input] = "<input>";
    argv[output] = "<output>";
    return argv;
}

TEST(ConverterToolsTest, PathsAreSingleArgumentsInTheirPlacesAndEverythingElseIsTheProgramsOwn)
{
    for (const CommandForm& form : Forms) {
        SCOPED_TRACE(form.Name);
        QStringList own;
        for (const Paths& paths : PathCases) {
            SCOPED_TRACE(paths.Case);
            const QStringList argv = form.Make(paths.AppFolder, paths.Input, paths.Output);
            ASSERT_GE(argv.size(), 3);
            EXPECT_EQ(argv.first(), paths.AppFolder + form.Tool);
            ASSERT_EQ(argv.count(paths.Input), 1) << "the input is one argument";
            ASSERT_EQ(argv.count(paths.Output), 1) << "the output is one argument";
            const qsizetype input = argv.indexOf(paths.Input);
            const qsizetype output = argv.indexOf(paths.Output);
            if (form.InputFlag.isEmpty())
                EXPECT_EQ(input, 1);
            else
                EXPECT_EQ(argv.at(input - 1), form.InputFlag);
            if (form.OutputFlag.isEmpty())
                EXPECT_EQ(output, argv.size() - 1);
            else
                EXPECT_EQ(argv.at(output - 1), form.OutputFlag);
            // Nothing else depends on the paths: no piece of a name becomes an argument of its own.
            const QStringList part = OwnPart(argv, input, output);
            if (own.isEmpty())
                own = part;
            EXPECT_EQ(part, own);
        }
    }
}

struct SourceCase {
    const char* Case;
    std::optional<SourceStreams> Streams;
    QStringList Expected;
};

TEST(ConverterToolsTest, ThePspFormFitsWhatTheSourceHolds)
{
    const QString app = "/app/";
    const QString in = "/v/in";
    const QString out = "/o/out.mp4";
    const auto streams = [](bool video, bool cover, bool audio, std::optional<double> seconds) {
        return std::optional<SourceStreams>(SourceStreams{video, cover, audio, seconds});
    };
    const std::vector<SourceCase> cases = {
        {"the prober did not answer", std::nullopt, FfmpegPspForm(app, in, out)},
        {"picture and sound", streams(true, false, true, 2.0), FfmpegPspForm(app, in, out)},
        {"picture, sound and a cover", streams(true, true, true, 2.0), FfmpegPspForm(app, in, out)},
        {"picture only", streams(true, false, false, 2.0), FfmpegPspSilentForm(app, in, out)},
        {"sound only", streams(false, false, true, 2.0), FfmpegPspStillForm(app, in, out, false, 2.0)},
        {"sound with a cover", streams(false, true, true, std::nullopt), FfmpegPspStillForm(app, in, out, true, {})},
        {"neither: FFmpeg says why", streams(false, false, false, 2.0), FfmpegPspForm(app, in, out)},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(FfmpegPspFormFor(app, in, out, c.Streams), c.Expected);
    }
}

TEST(ConverterToolsTest, AStillPictureLastsAsLongAsTheSoundOrUntilTheSoundEnds)
{
    // FFmpeg's -shortest overshoots by seconds when the endless stream is the picture, so a known
    // length bounds the picture itself.
    const QStringList known = FfmpegPspStillForm("/app/", "/v/in", "/o/out.mp4", true, 183.25);
    EXPECT_FALSE(known.contains("-shortest"));
    EXPECT_TRUE(known.filter(":d=183.250000").size() == 1) << known.join(' ').toStdString();
    const QStringList unknown = FfmpegPspStillForm("/app/", "/v/in", "/o/out.mp4", false, {});
    EXPECT_TRUE(unknown.contains("-shortest"));
    EXPECT_TRUE(unknown.filter(":d=").isEmpty());
}

}  // namespace
}  // namespace clipora
