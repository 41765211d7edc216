// Cost of the window around a local PSP job. On a 10 s 640x360 clip it times the whole job in the
// real window (Convert click to the "Output video file: " line) against the very same ffmpeg
// arguments run alone, alternating the two, times how long the monitor takes to notice that the
// converter has ended (process exit to the output line in the log), and times what the prober
// costs each job: the question to the program's kept prober, already running, to its answer. Beside
// it, for the choice of that prober: its one-time start, and a job's cost were a prober started for
// each job instead (FFmpeg's own, or clipora-probe).
// Usage: LocalJobBench [runs]   (default 5). Exits with 1 when a target is missed.
#include "BenchFigures.h"
#include "BenchProcess.h"
#include "BenchWindow.h"
#include "app/CliporaForm.h"
#include "media/ConverterTools.h"
#include "media/InputFormats.h"
#include "process/HelperTool.h"
#include "probeclient/ProbeService.h"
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
#include <functional>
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

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The time from asking `service` what `clip` holds to the answer's delivery, as a job waits for it;
// nothing when the answer had no facts.
std::optional<double> TimeAnswer(clipora::ProbeService& service, const QString& appFolder, const QString& clip)
{
    QEventLoop loop;
    bool answered = false;
    bool facts = false;
    const Clock::time_point start = Clock::now();
    const clipora::ProbeTicket ticket =
        service.Ask(appFolder, clip, clipora::InputFormats(clipora::InputOrigin::UserFile, clip), std::chrono::seconds(10),
                    appFolder,
                    [&](const std::optional<clipora::SourceStreams>& streams) {
                        answered = true;
                        facts = streams.has_value();
                        loop.quit();
                    });
    if (!answered)
        loop.exec();
    const double ms = MsSince(start);
    return facts ? std::optional<double>(ms) : std::nullopt;
}

// FFmpeg's prober run once for the job, as each job ran it before the kept prober.
std::optional<double> TimeFfprobeRun(const QString& appFolder, const QString& clip)
{
    const Clock::time_point start = Clock::now();
    const clipora::HelperToolResult probed = clipora::RunHelperTool(
        clipora::ProbeCommand(appFolder, clip, clipora::InputFormats(clipora::InputOrigin::UserFile, clip)), {}, {});
    const double ms = MsSince(start);
    return probed.End == clipora::HelperToolEnd::Exited && probed.ExitCode == 0 ? std::optional<double>(ms)
                                                                               : std::nullopt;
}

// clipora-probe started for the job alone: a service of its own, asked once and ended.
std::optional<double> TimeOwnProberRun(const QString& appFolder, const QString& clip)
{
    clipora::ProbeService service;
    return TimeAnswer(service, appFolder, clip);
}

struct Timed {
    double Median = 0;
    double Min = 0;
    double Max = 0;
};

std::optional<Timed> TimeRuns(const std::function<std::optional<double>()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < ProbeRuns; ++i) {
        const std::optional<double> ms = run();
        if (!ms)
            return std::nullopt;
        times.push_back(*ms);
    }
    return Timed{Median(times), *std::min_element(times.begin(), times.end()),
                 *std::max_element(times.begin(), times.end())};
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

    // What the prober costs a job: the question to the kept prober, which the window started before
    // the first job; its start is paid once, with the first answer.
    clipora::ProbeService kept;
    const Clock::time_point keptStart = Clock::now();
    kept.Prepare(tools.Path());
    const std::optional<double> firstAnswer = TimeAnswer(kept, tools.Path(), clip);
    const double startCost = MsSince(keptStart);
    const std::optional<Timed> probe = TimeRuns([&] { return TimeAnswer(kept, tools.Path(), clip); });
    const std::optional<Timed> ffprobeRun = TimeRuns([&] { return TimeFfprobeRun(tools.Path(), clip); });
    const std::optional<Timed> ownRun = TimeRuns([&] { return TimeOwnProberRun(tools.Path(), clip); });
    if (!firstAnswer || !probe || !ffprobeRun || !ownRun) {
        std::fprintf(stderr, "a prober failed on the clip\n");
        return 2;
    }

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
    std::printf("prober per job: median %.1f ms (target <= %.0f ms), min %.1f ms, max %.1f ms, %d runs; the kept "
                "prober's start with its first answer %.1f ms, once\n",
                probe->Median, ProbeTargetMs, probe->Min, probe->Max, ProbeRuns, startCost);
    std::printf("a prober started for each job instead: FFmpeg's median %.1f ms (min %.1f, max %.1f), clipora-probe's "
                "median %.1f ms (min %.1f, max %.1f), %d runs each\n",
                ffprobeRun->Median, ffprobeRun->Min, ffprobeRun->Max, ownRun->Median, ownRun->Min, ownRun->Max,
                ProbeRuns);
    return ratio <= RatioTarget && delay <= DelayTargetMs && probe->Median <= ProbeTargetMs ? 0 : 1;
}
