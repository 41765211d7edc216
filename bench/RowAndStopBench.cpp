// A row of files and Stop in the real window with the real tools. A row of five 10 s 640x360
// clips (Convert click to the summary line with the controls back) is timed against the same five
// ffmpeg commands run directly one after another, alternating the two; and Stop, clicked while
// FFmpeg converts a one-minute clip, is timed from the click until no process of the job is left.
// Usage: RowAndStopBench [rows] [stops]   (defaults 5 and 11). Exits with 1 when a target is missed.
#include "BenchFigures.h"
#include "BenchProcess.h"
#include "BenchWindow.h"
#include "app/CliporaForm.h"
#include "app/FileList.h"
#include "media/ConverterTools.h"
#include "media/FileNames.h"
#include "support/FakeDesktop.h"
#include "support/FormTestAccess.h"
#include "support/ProcessChecks.h"
#include "support/ToolFolder.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace {

using clipora::bench::Clock;
using clipora::bench::Median;
using clipora::bench::PollUntil;
using clipora::bench::RunQuietly;
using clipora::bench::Seconds;
using A = clipora::FormTestAccess;

constexpr double RowRatioTarget = 1.03;
constexpr double StopTargetMs = 200.0;
constexpr int RowLength = 5;
const QString RowSummary = QStringLiteral("Converted 5 of 5 files.");

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

QString LogText(clipora::TCliporaForm& form)
{
    return form.Log.Lines().join(" | ");
}

// FFmpeg's progress line is in the log.
bool Converting(clipora::TCliporaForm& form)
{
    const QStringList lines = form.Log.Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [](const QString& line) { return line.startsWith("Converting video format"); });
}

// The row in the window, the event loop running as in the program: from the click until the
// summary line is in the log and the controls are back. The seconds; nothing when the row did not
// end with every file converted.
std::optional<double> RowInWindow(clipora::TCliporaForm& form, const QStringList& outputs)
{
    QEventLoop loop;
    bool ended = false;
    const auto connection = QObject::connect(form.LogMemo, &QPlainTextEdit::textChanged, [&] {
        const QString last = form.Log.Last();
        if (!ended && (last.startsWith("Converted ") || last == "Stopped.")) {
            ended = true;
            loop.quit();
        }
    });
    QTimer::singleShot(1200000, &loop, &QEventLoop::quit);

    const Clock::time_point start = Clock::now();
    form.ConvertButton->click();
    if (!ended)
        loop.exec();
    // The loop returns once the handler that wrote the summary is done, controls included.
    const Clock::time_point end = Clock::now();
    QObject::disconnect(connection);
    QCoreApplication::processEvents();
    const bool allConverted = std::all_of(outputs.begin(), outputs.end(), [](const QString& f) { return QFile::exists(f); });
    if (!ended || form.Log.Last() != RowSummary || form.JobRunning() || !form.OpenEdit->isEnabled() ||
        form.ConvertButton->text() != "&Convert" || !allConverted)
        return std::nullopt;
    return Seconds(end - start);
}

// The same five conversions with ffmpeg alone, one after another; nothing when one failed.
std::optional<double> RowDirect(const std::vector<QStringList>& commands)
{
    const Clock::time_point start = Clock::now();
    for (const QStringList& command : commands) {
        if (RunQuietly(command) != 0)
            return std::nullopt;
    }
    return Seconds(Clock::now() - start);
}

struct StopRun {
    double Ms = 0;          // click to the last process of the job gone
    double IdleMs = 0;      // click to the controls back
    bool Ok = false;
};

// A job on the long clip, stopped once FFmpeg converts: the time from the click on Stop until
// neither the converter nor its process group nor a prober of the job is left.
StopRun StopInWindow(clipora::TCliporaForm& form, const QString& output)
{
    StopRun run;
    form.ConvertButton->click();
    const bool converting = PollUntil(
        [&] {
            return !form.JobRunning() ||
                   (form.ConvertButton->text() == "&Stop" && A::ConverterStarted(form) &&
                    Converting(form) &&
                    A::ConverterPid(form) > 0);
        },
        120000);
    if (!converting || !form.JobRunning()) {
        std::fprintf(stderr, "FFmpeg did not get to convert the long clip: %s\n", qPrintable(LogText(form)));
        return run;
    }
    std::vector<pid_t> pids{A::ConverterPid(form)};
    const pid_t prober = A::ToolPid(form);
    if (prober > 0 && !clipora::test::ProcessGone(prober))
        pids.push_back(prober);
    const auto gone = [&] {
        return std::all_of(pids.begin(), pids.end(), [](pid_t pid) {
            return clipora::test::ProcessGone(pid) && clipora::test::GroupGone(pid);
        });
    };

    const Clock::time_point click = Clock::now();
    form.ConvertButton->click();
    std::optional<Clock::time_point> goneAt;
    std::optional<Clock::time_point> idleAt;
    PollUntil(
        [&] {
            if (!goneAt && gone())
                goneAt = Clock::now();
            if (!idleAt && !form.JobRunning())
                idleAt = Clock::now();
            return goneAt && idleAt;
        },
        10000);
    const QStringList log = form.Log.Lines();
    if (!goneAt || !idleAt || log.mid(log.size() - 2) != QStringList{"Stopped.", ""} || QFile::exists(output) ||
        form.ConvertButton->text() != "&Convert") {
        std::fprintf(stderr, "the stop did not end the job cleanly: %s\n", qPrintable(LogText(form)));
        return run;
    }
    run.Ms = Milliseconds(*goneAt - click);
    run.IdleMs = Milliseconds(*idleAt - click);
    run.Ok = true;
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    clipora::bench::BenchApplication application(argc, argv);
    clipora::UseClassicLook();
    const int rows = clipora::bench::CountArgument(argc, argv, 1, 5);
    const int stops = clipora::bench::CountArgument(argc, argv, 2, 11);

    clipora::test::ToolFolder tools(clipora::test::ToolFolder::Tools::Real);
    QTemporaryDir work;
    const QString clip = work.filePath("clip.mp4");
    const QString longClip = work.filePath("long.mp4");
    // The minute-long clip is the 10 s one six times over, copied without encoding.
    if (!clipora::bench::MakeTenSecondClip(tools.Path(), clip) ||
        RunQuietly({tools.Path() + "ffmpeg", "-y", "-stream_loop", "5", "-i", clip, "-c", "copy", longClip}) != 0) {
        std::fprintf(stderr, "cannot make the clips\n");
        return 2;
    }
    QDir(work.path()).mkdir("row");
    QDir(work.path()).mkdir("direct");
    QTemporaryDir outputs;
    QStringList inputs;
    QStringList windowOutputs;
    QStringList directOutputs;
    std::vector<QStringList> directCommands;
    for (int i = 1; i <= RowLength; ++i) {
        const QString input = work.filePath(QString("row/%1.mp4").arg(i));
        if (!QFile::copy(clip, input)) {
            std::fprintf(stderr, "cannot copy the clip\n");
            return 2;
        }
        inputs << input;
        windowOutputs << outputs.filePath(QString("%1.mp4").arg(i));
        directOutputs << work.filePath(QString("direct/%1.mp4").arg(i));
        directCommands.push_back(
            clipora::FfmpegPspForm(tools.Path(), input, directOutputs.back(), clipora::TitleFromPath(input)));
    }
    const auto removeAll = [](const QStringList& files) {
        for (const QString& file : files)
            QFile::remove(file);
    };

    clipora::test::FakeDesktop desktop;
    clipora::FormEnvironment environment;
    environment.Notify = [](const QString&) {};   // no notice per measured row
    environment.DesktopSeam = &desktop;
    environment.AppFolder = tools.Path();
    environment.Tools = tools.Table();
    clipora::TCliporaForm form(environment);
    form.OpenRadioButton->setChecked(true);
    form.FolderEdit->setText(outputs.path());

    form.OpenEdit->setText(clipora::FormatFileList(inputs));
    std::vector<double> ratios;
    std::vector<double> windowTimes;
    std::vector<double> directTimes;
    for (int i = 0; i < rows; ++i) {
        std::optional<double> window;
        std::optional<double> direct;
        // Alternate which one goes first, so a warm cache or a busy neighbour favours neither.
        for (int part = 0; part < 2; ++part) {
            if ((part == 0) == (i % 2 == 0)) {
                window = RowInWindow(form, windowOutputs);
                if (!window) {
                    std::fprintf(stderr, "the window's row did not end with \"%s\": %s\n", qPrintable(RowSummary),
                                 qPrintable(LogText(form)));
                    return 2;
                }
                removeAll(windowOutputs);
            } else {
                direct = RowDirect(directCommands);
                if (!direct) {
                    std::fprintf(stderr, "ffmpeg alone failed\n");
                    return 2;
                }
                removeAll(directOutputs);
            }
        }
        windowTimes.push_back(*window);
        directTimes.push_back(*direct);
        ratios.push_back(*window / *direct);
        std::printf("row %d: window %.3f s, ffmpeg alone five times %.3f s, ratio %.3f\n", i + 1, *window, *direct,
                    ratios.back());
        std::fflush(stdout);
    }

    form.OpenEdit->setText(longClip);
    const QString longOutput = outputs.filePath("long.mp4");
    std::vector<double> stopTimes;
    std::vector<double> idleTimes;
    for (int i = 0; i < stops; ++i) {
        const StopRun run = StopInWindow(form, longOutput);
        if (!run.Ok)
            return 2;
        stopTimes.push_back(run.Ms);
        idleTimes.push_back(run.IdleMs);
        std::printf("stop %d: processes gone after %.1f ms, controls back after %.1f ms\n", i + 1, run.Ms, run.IdleMs);
        std::fflush(stdout);
    }

    const double ratio = Median(ratios);
    const double stop = Median(stopTimes);
    std::printf("row of five 10 s clips, window / ffmpeg alone five times: median ratio %.3f (target <= %.2f); "
                "medians %.3f s / %.3f s, %d runs\n",
                ratio, RowRatioTarget, Median(windowTimes), Median(directTimes), rows);
    std::printf("Stop, click to the last process of the job gone: median %.1f ms (target <= %.0f ms), min %.1f ms, "
                "max %.1f ms, %d runs; controls back: median %.1f ms\n",
                stop, StopTargetMs, *std::min_element(stopTimes.begin(), stopTimes.end()),
                *std::max_element(stopTimes.begin(), stopTimes.end()), stops, Median(idleTimes));
    return ratio <= RowRatioTarget && stop <= StopTargetMs ? 0 : 1;
}
