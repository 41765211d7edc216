// Cost of drawing subtitles into the picture: on a 10 s 640x360 clip with a subtitle file beside
// it, the whole job in the real window with subtitles "Always" against the same job with "Never",
// alternating the two.
// Usage: SubtitleJobBench [runs]   (default 5). Exits with 1 when the target is missed.
#include "BenchFigures.h"
#include "BenchProcess.h"
#include "BenchWindow.h"
#include "app/CliporaForm.h"
#include "app/Settings.h"
#include "support/FakeDesktop.h"
#include "support/ToolFolder.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using clipora::bench::Median;

constexpr double RatioTarget = 1.10;

// A line of dialogue every second, two lines long, as a film's subtitles come.
QByteArray Dialogue()
{
    QByteArray text;
    for (int i = 0; i < 10; ++i) {
        text += QByteArray::number(i + 1) + "\n00:00:0" + QByteArray::number(i) + ",000 --> 00:00:0" +
                QByteArray::number(i) + ",900\nThis is line " + QByteArray::number(i + 1) +
                " of what is said,\nand its second half.\n\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    clipora::bench::BenchApplication application(argc, argv);
    clipora::UseClassicLook();
    const int runs = clipora::bench::CountArgument(argc, argv, 1, 5);

    clipora::test::ToolFolder tools(clipora::test::ToolFolder::Tools::Real);
    QTemporaryDir work;
    const QString clip = work.filePath("clip.mp4");
    QFile subtitles(work.filePath("clip.en.srt"));
    if (!clipora::bench::MakeTenSecondClip(tools.Path(), clip) || !subtitles.open(QIODevice::WriteOnly) ||
        subtitles.write(Dialogue()) < 0) {
        std::fprintf(stderr, "cannot make the clip and its subtitles\n");
        return 2;
    }
    subtitles.close();

    clipora::test::FakeDesktop desktop;
    clipora::TCliporaForm form(clipora::bench::BenchEnvironment(tools, desktop));
    form.OpenRadioButton->setChecked(true);
    form.OpenEdit->setText(clip);
    QTemporaryDir outputs;
    form.FolderEdit->setText(outputs.path());
    const QString output = outputs.filePath("clip.mp4");

    const auto job = [&](clipora::SubtitleMode mode) {
        clipora::MediaOptions options;
        options.Subtitles = mode;
        options.SubtitleLanguage = "en";
        clipora::WriteMediaOptions(tools.Path() + clipora::SettingsFileName, options);
        const clipora::bench::WindowRun run = clipora::bench::RunInWindow(form, output);
        QFile::remove(output);
        return run.Ok ? run.Seconds : -1.0;
    };

    std::vector<double> ratios;
    std::vector<double> drawnTimes;
    std::vector<double> plainTimes;
    for (int i = 0; i < runs; ++i) {
        double drawn = 0;
        double plain = 0;
        // Alternate which one goes first, so a warm cache or a busy neighbour favours neither.
        for (int part = 0; part < 2; ++part) {
            if ((part == 0) == (i % 2 == 0))
                drawn = job(clipora::SubtitleMode::Always);
            else
                plain = job(clipora::SubtitleMode::Never);
        }
        if (drawn < 0 || plain < 0) {
            std::fprintf(stderr, "a job did not end with its output line: %s\n", qPrintable(form.Log.Lines().join(" | ")));
            return 2;
        }
        drawnTimes.push_back(drawn);
        plainTimes.push_back(plain);
        ratios.push_back(drawn / plain);
        std::printf("run %d: subtitles drawn %.3f s, none %.3f s, ratio %.3f\n", i + 1, drawn, plain, ratios.back());
    }
    const double ratio = Median(ratios);
    std::printf("local PSP job, subtitles drawn / none: median ratio %.3f (target <= %.2f); medians %.3f s / %.3f s, "
                "%d runs\n",
                ratio, RatioTarget, Median(drawnTimes), Median(plainTimes), runs);
    return ratio <= RatioTarget ? 0 : 1;
}
