// Cost of the window around a local PSP job. On a 10 s 640x360 clip it times the whole job in the
// real window (Convert click to the "Output video file: " line) against the very same ffmpeg
// arguments run alone, alternating the two, times how long the monitor takes to notice that the
// converter has ended (process exit to the output line in the log), and times the prober that
// each job runs on its source before FFmpeg.
// Usage: LocalJobBench [runs]   (default 5). Exits with 1 when a target is missed.
#include "BenchFigures.h"
#include "BenchProcess.h"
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
using clipora::bench::Seconds;

constexpr double RatioTarget = 1.02;
constexpr double DelayTargetMs = 20.0;
constexpr double ProbeTargetMs = 30.0;
constexpr int ProbeRuns = 21;

// Notes the moment a child of this process ends, from another thread that waits for it without
// collecting it, so the window's own monitor still finds and handles the ended child.
class ExitWatch {
public:
    explicit ExitWatch(pid_t pid)
        : Thread([this, pid] {
              siginfo_t info{};
              // If the window collected the child first, waitid answers at once with an error.
              while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
              }
              At = Clock::now();
          })
    {
    }
    ~ExitWatch()
    {
        if (Thread.joinable())
            Thread.join();
    }
    // Called once the window has reported the job's end, so the child has ended by then.
    Clock::time_point EndedAt()
    {
        if (Thread.joinable())
            Thread.join();
        return At;
    }

private:
    Clock::time_point At;
    std::thread Thread;
};

struct WindowRun {
    double Seconds = 0;
    double DelayMs = -1;
    double ToExitSeconds = 0;   // click to the converter's exit
    bool Ok = false;
};

// One job in the window, the event loop running as in the program.
WindowRun RunInWindow(clipora::TCliporaForm& form, const QString& output)
{
    WindowRun run;
    QEventLoop loop;
    Clock::time_point lineAt;
    bool lineSeen = false;
    const auto connection = QObject::connect(form.LogMemo, &QPlainTextEdit::textChanged, [&] {
        if (!lineSeen && form.Log.Last() == "Output video file: " + output) {
            lineAt = Clock::now();
            lineSeen = true;
            loop.quit();
        }
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);

    const Clock::time_point start = Clock::now();
    form.ConvertButton->click();
    const pid_t pid = clipora::FormTestAccess::ConverterPid(form);
    std::optional<Clock::time_point> exitAt;
    {
        ExitWatch watch(pid);
        if (!lineSeen)
            loop.exec();
        if (lineSeen)
            exitAt = watch.EndedAt();
    }
    QObject::disconnect(connection);
    // Let the job's last steps (controls back, job reset) run before the next job.
    QCoreApplication::processEvents();
    if (!lineSeen || !exitAt)
        return run;
    run.Ok = true;
    run.Seconds = Seconds(lineAt - start);
    run.DelayMs = std::chrono::duration<double, std::milli>(lineAt - *exitAt).count();
    run.ToExitSeconds = Seconds(*exitAt - start);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clipora"));
    clipora::UseClassicLook();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    clipora::test::ToolFolder tools(clipora::test::ToolFolder::Tools::Real);
    QTemporaryDir work;
    const QString clip = work.filePath("clip.mp4");
    if (!clipora::bench::MakeTenSecondClip(tools.Path(), clip)) {
        std::fprintf(stderr, "cannot make the clip\n");
        return 2;
    }

    clipora::test::FakeDesktop desktop;
    clipora::FormEnvironment environment;
    environment.Notify = [](const QString&) {};   // no notice per measured job
    environment.DesktopSeam = &desktop;
    environment.AppFolder = tools.Path();
    environment.Tools = tools.Table();
    clipora::TCliporaForm form(environment);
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
