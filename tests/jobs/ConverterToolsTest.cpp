// The command forms as the converters receive them: the program from the program folder, the two
// paths each as one argument in its place, and every other argument the program's own.
#include "jobs/ConverterTools.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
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

}  // namespace
}  // namespace clipora
