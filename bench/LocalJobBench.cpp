// Cost of the window around a local PSP job. On a 10 s 640x360 clip it times the whole job in the
// real window (Convert click to the "Output video file: " line) against the very same ffmpeg
// arguments run alone, alternating the two, times how long the monitor takes to notice that the
// converter has ended (process exit to the output line in the log), and times the prober that
// each job runs on its source before FFmpeg.
// Usage: LocalJobBench [runs]   (default 5). Exits with 1 when a target is missed.
#include "BenchFigures.h"
#include "BenchProcess.h"
#include "BenchWindow.h"
#include "app/CliporaForm.h"
#include "media/ConverterTools.h"
#include "process/HelperTool.h"
#include "media/SourceProbe.h"
#include "support/FakeDesktop.h"
#include "support/FormTestAccess.h"
#include "support/ToolFolder.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using clipora::bench::Clock;
using clipora::bench::Median;
using clipora::bench::RunQuietly;
using clipora::bench::RunInWindow;
using clipora::bench::Seconds;
using clipora::bench::WindowRun;

constexpr double RatioTarget = 1.02;
constexpr double DelayTargetMs = 20.0;
constexpr double ProbeTargetMs = 30.0;
constexpr int ProbeRuns = 21;

}  // namespace

int main(int argc, char** argv)
{
    clipora::bench::BenchApplication application(argc, argv);
    clipora::UseClassicLook();
    const int runs = clipora::bench::CountArgument(argc, argv, 1, 5);

    clipora::test::ToolFolder tools(clipora::test::ToolFolder::Tools::Real);
    QTemporaryDir work;
    const QString clip = work.filePath("clip.mp4");
    if (!clipora::bench::MakeTenSecondClip(tools.Path(), clip)) {
        std::fprintf(stderr, "cannot make the clip\n");
        return 2;
    }

    clipora::test::FakeDesktop desktop;
    clipora::TCliporaForm form(clipora::bench::BenchEnvironment(tools, desktop));
    form.OpenRadioButton->setChecked(true);
    form.OpenEdit->setText(clip);
    QTemporaryDir outputs;
    form.FolderEdit->setText(outputs.path());
    const QString windowOutput = outputs.filePath("clip.mp4");
    const QString directOutput = work.filePath("direct.mp4");
    const QStringList direct = clipora::FfmpegPspForm(tools.Path(), clip, directOutput, "clip");

    // What the prober costs a job: one run on the clip, which the job waits for before FFmpeg.
    std::vector<double> probes;
    for (int i = 0; i < ProbeRuns; ++i) {
        clipora::HelperToolCallbacks callbacks;
        const Clock::time_point start = Clock::now();
        const clipora::HelperToolResult probed =
            clipora::RunHelperTool(clipora::ProbeCommand(tools.Path(), clip), {}, callbacks);
        probes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (probed.End != clipora::HelperToolEnd::Exited || probed.ExitCode != 0) {
            std::fprintf(stderr, "the prober failed on the clip\n");
            return 2;
        }
    }
    const double probe = Median(probes);

    std::vector<double> ratios;
    std::vector<double> delays;
    std::vector<double> windowTimes;
    std::vector<double> directTimes;
    for (int i = 0; i < runs; ++i) {
        double windowSeconds = 0;
        double toExitSeconds = 0;
        double directSeconds = 0;
        // Alternate which one goes first, so a warm cache or a busy neighbour favours neither.
        for (int part = 0; part < 2; ++part) {
            if ((part == 0) == (i % 2 == 0)) {
                const WindowRun run = RunInWindow(form, windowOutput);
                if (!run.Ok) {
                    std::fprintf(stderr, "the window's job did not end with its output line: %s\n",
                                 qPrintable(form.Log.Lines().join(" | ")));
                    return 2;
                }
                windowSeconds = run.Seconds;
                toExitSeconds = run.ToExitSeconds;
                delays.push_back(run.DelayMs);
                QFile::remove(windowOutput);
            } else {
                const Clock::time_point start = Clock::now();
                if (RunQuietly(direct) != 0) {
                    std::fprintf(stderr, "ffmpeg alone failed\n");
                    return 2;
                }
                directSeconds = Seconds(Clock::now() - start);
                QFile::remove(directOutput);
            }
        }
        windowTimes.push_back(windowSeconds);
        directTimes.push_back(directSeconds);
        ratios.push_back(windowSeconds / directSeconds);
        std::printf("run %d: window %.3f s (converter ended after %.3f s), ffmpeg alone %.3f s, ratio %.3f, "
                    "exit to output line %.0f ms\n",
                    i + 1, windowSeconds, toExitSeconds, directSeconds, ratios.back(), delays.back());
    }

    const double ratio = Median(ratios);
    const double delay = Median(delays);
    std::printf("local PSP job, window / ffmpeg alone: median ratio %.3f (target <= %.2f); medians %.3f s / %.3f s, "
                "%d runs\n",
                ratio, RatioTarget, Median(windowTimes), Median(directTimes), runs);
    std::printf("converter exit to stage end handled: median %.0f ms (target <= %.0f ms), min %.0f ms, max %.0f ms\n",
                delay, DelayTargetMs, *std::min_element(delays.begin(), delays.end()),
                *std::max_element(delays.begin(), delays.end()));
    std::printf("prober per job: median %.0f ms (target <= %.0f ms), min %.0f ms, max %.0f ms, %d runs\n", probe,
                ProbeTargetMs, *std::min_element(probes.begin(), probes.end()),
                *std::max_element(probes.begin(), probes.end()), ProbeRuns);
    return ratio <= RatioTarget && delay <= DelayTargetMs && probe <= ProbeTargetMs ? 0 : 1;
}
