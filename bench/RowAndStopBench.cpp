// A row of files and Stop in the real window with the real tools.
//  - A row of six clips (OpenEdit holding their quoted paths; Convert click to "Converted 6 of 6
//    files." with the controls back), on the first 4 and then the first 2 of the processors this
//    process may use, against the very FFmpeg commands the window runs, run directly on the same
//    processors six times one after another, and all six at once. The three alternate their order
//    from run to run. Once with six 10 s 640x360 clips, once with six 30 s 1280x720 clips. Beside
//    each, the peak resident memory of the benchmark and every process below it, sampled every
//    20 ms during each of the three (so the sampler costs each of them alike), and the most FFmpeg
//    conversions that ran at once.
//  - Stop, clicked while FFmpeg converts a row of six one-minute clips, as many at once as the row
//    runs: from the click until no process of the row is left below the benchmark (the kept prober,
//    there before the click, is the window's and stays), nor a process group of one.
// Each pinned part runs in a copy of this program started on its processors (BenchPinning.h); a
// part that needs more processors than this process may use is skipped and says so.
// Usage: RowAndStopBench [rows] [stops]   (defaults 5 and 11). Exits with 1 when a target is missed.
#include "BenchFigures.h"
#include "BenchPinning.h"
#include "BenchProcess.h"
#include "BenchProcessTree.h"
#include "BenchTreeWatch.h"
#include "BenchWindow.h"
#include "app/CliporaForm.h"
#include "app/FileList.h"
#include "media/ConverterTools.h"
#include "media/FileNames.h"
#include "media/InputFormats.h"
#include "media/SourceProbe.h"
#include "probeclient/ProbeService.h"
#include "support/FakeDesktop.h"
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
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using clipora::bench::Clock;
using clipora::bench::Median;
using clipora::bench::PollUntil;
using clipora::bench::Seconds;
using clipora::bench::TreeSeen;
using clipora::bench::TreeWatch;

constexpr int RowLength = 6;
constexpr double StopTargetMs = 200.0;
// How long no further conversion of the stopped row may start before Stop is clicked on those that
// run: the row starts those it runs at once within a fraction of that.
constexpr std::chrono::milliseconds ConversionsSettle{1500};
const QString RowSummary = QString("Converted %1 of %1 files.").arg(RowLength);
// The mode of the copy of this program that runs one pinned part.
const QString PinnedRowMode = QStringLiteral("--pinned-row");

struct ClipKind {
    const char* Name;
    int Width;
    int Height;
    int Seconds;
};

constexpr ClipKind ShortClip{"10 s 640x360", 640, 360, 10};
constexpr ClipKind LongerClip{"30 s 1280x720", 1280, 720, 30};

// A row of six clips of one kind on a number of processors, and the target of its time against
// the six conversions one after another. A larger source leaves less to gain: each FFmpeg already
// keeps more of the processors busy.
struct RowFigure {
    ClipKind Clip;
    int Cpus;
    double Target;
};

constexpr std::array<RowFigure, 4> RowFigures{{
    {ShortClip, 4, 0.65},
    {ShortClip, 2, 0.85},
    {LongerClip, 4, 0.75},
    {LongerClip, 2, 0.95},
}};

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Mib(long long bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

QString LogText(clipora::TCliporaForm& form)
{
    return form.Log.Lines().join(" | ");
}

void RemoveAll(const QStringList& files)
{
    for (const QString& file : files)
        QFile::remove(file);
}

bool AllExist(const QStringList& files)
{
    return std::all_of(files.begin(), files.end(), [](const QString& f) { return QFile::exists(f); });
}

// `count` copies of `clip` in `folder`, named 1.mp4, 2.mp4, ...; empty when one could not be made.
QStringList CopiesOf(const QString& clip, const QString& folder, int count)
{
    QStringList copies;
    for (int i = 1; i <= count; ++i) {
        const QString copy = folder + QString("/%1.mp4").arg(i);
        if (!QFile::copy(clip, copy))
            return {};
        copies << copy;
    }
    return copies;
}

// The names the window gives the row's outputs in `folder`: each source's title.
QStringList OutputsFor(const QStringList& inputs, const QString& folder)
{
    QStringList outputs;
    for (const QString& input : inputs)
        outputs << folder + "/" + clipora::TitleFromPath(input) + ".mp4";
    return outputs;
}

clipora::TCliporaForm* RowForm(const clipora::FormEnvironment& environment, const QStringList& inputs,
                               const QString& outputFolder)
{
    auto* form = new clipora::TCliporaForm(environment);
    form->OpenRadioButton->setChecked(true);
    form->FolderEdit->setText(outputFolder);
    form->OpenEdit->setText(clipora::FormatFileList(inputs));
    return form;
}

// What the prober says `path` holds, asked as the window asks it of a file of the user's.
std::optional<clipora::SourceStreams> Probed(clipora::ProbeService& prober, const QString& appFolder,
                                             const QString& path)
{
    QEventLoop loop;
    bool answered = false;
    std::optional<clipora::SourceStreams> streams;
    const clipora::ProbeTicket ticket = prober.Ask(
        appFolder, path, clipora::ProberFormats(clipora::InputOrigin::UserFile, path), std::chrono::seconds(30),
        appFolder, [&](const std::optional<clipora::SourceStreams>& answer) {
            answered = true;
            streams = answer;
            loop.quit();
        });
    if (!answered)
        loop.exec();
    return streams;
}

// The FFmpeg commands the window runs for the row: the PSP form that fits what the prober found in
// each source, read by the reader that opened it. Empty when the prober could not tell one.
std::vector<QStringList> WindowCommands(const QString& appFolder, const QStringList& inputs, const QStringList& outputs)
{
    clipora::ProbeService prober;
    std::vector<QStringList> commands;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString& input = inputs.at(i);
        const std::optional<clipora::SourceStreams> streams = Probed(prober, appFolder, input);
        if (!streams)
            return {};
        const clipora::FfmpegInput source{
            input, clipora::ConverterFormats(clipora::InputOrigin::UserFile, input, streams)};
        commands.push_back(
            clipora::FfmpegPspFormFor(appFolder, source, outputs.at(i), clipora::TitleFromPath(input), streams));
    }
    return commands;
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
    QTimer::singleShot(1800000, &loop, &QEventLoop::quit);

    const Clock::time_point start = Clock::now();
    form.ConvertButton->click();
    if (!ended)
        loop.exec();
    // The loop returns once the handler that wrote the summary is done, controls included.
    const Clock::time_point end = Clock::now();
    QObject::disconnect(connection);
    QCoreApplication::processEvents();
    if (!ended || form.Log.Last() != RowSummary || form.JobRunning() || !form.OpenEdit->isEnabled() ||
        form.ConvertButton->text() != "&Convert" || !AllExist(outputs)) {
        std::fprintf(stderr, "the window's row did not end with \"%s\": %s\n", qPrintable(RowSummary),
                     qPrintable(LogText(form)));
        return std::nullopt;
    }
    return Seconds(end - start);
}

// The conversions with ffmpeg alone, one after another; nothing when one failed.
std::optional<double> OneAfterAnother(const std::vector<QStringList>& commands)
{
    const Clock::time_point start = Clock::now();
    for (const QStringList& command : commands) {
        if (clipora::bench::RunQuietly(command) != 0) {
            std::fprintf(stderr, "ffmpeg alone failed\n");
            return std::nullopt;
        }
    }
    return Seconds(Clock::now() - start);
}

// The conversions with ffmpeg alone, all started at once; nothing when one failed.
std::optional<double> AllAtOnce(const std::vector<QStringList>& commands)
{
    const Clock::time_point start = Clock::now();
    if (!clipora::bench::RunAllAtOnce(commands)) {
        std::fprintf(stderr, "ffmpeg alone, all at once, failed\n");
        return std::nullopt;
    }
    return Seconds(Clock::now() - start);
}

struct Measured {
    double Seconds = 0;
    TreeSeen Seen;
};

// One of the three ways to convert the six, its processes watched while it runs.
struct Way {
    const char* Name;
    std::function<std::optional<double>()> Run;
    QStringList Outputs;
    std::vector<Measured> Runs;
};

std::optional<Measured> MeasureOnce(Way& way)
{
    RemoveAll(way.Outputs);
    TreeWatch watch;
    const std::optional<double> seconds = way.Run();
    TreeSeen seen = watch.Stop();
    RemoveAll(way.Outputs);
    if (!seconds)
        return std::nullopt;
    return Measured{*seconds, std::move(seen)};
}

std::vector<QStringList> Sorted(std::vector<QStringList> commands)
{
    std::sort(commands.begin(), commands.end(),
              [](const QStringList& a, const QStringList& b) { return a.join('\n') < b.join('\n'); });
    return commands;
}

// The window's commands as the watch saw them run, against those the benchmark runs alone: the
// yardstick is only fair while they are the same. Says how they differ, once.
void CompareCommands(const std::vector<QStringList>& seen, const std::vector<QStringList>& ours, bool& told)
{
    if (told || Sorted(seen) == Sorted(ours))
        return;
    told = true;
    std::printf("NOTE: the window ran other FFmpeg commands than the benchmark runs alone (%zu seen, %zu here)\n",
                seen.size(), ours.size());
    if (!seen.empty())
        std::printf("  the window's first: %s\n", qPrintable(Sorted(seen).front().join(' ')));
    std::printf("  the benchmark's first: %s\n", qPrintable(Sorted(ours).front().join(' ')));
}

double MedianOf(const std::vector<Measured>& runs, const std::function<double(const Measured&)>& value)
{
    std::vector<double> values;
    for (const Measured& run : runs)
        values.push_back(value(run));
    return Median(values);
}

// One pinned part, in the copy of this program that runs on the part's processors: the figure
// `figure` on copies of `clip`. 0 when the target is met, 1 when it is missed, 2 when a run failed.
int PinnedRow(const RowFigure& figure, const QString& clip, int runs)
{
    const QString where = QString("six %1 clips on %2 CPUs (%3)")
                              .arg(figure.Clip.Name)
                              .arg(figure.Cpus)
                              .arg(clipora::bench::CpuList(clipora::bench::UsableCpus()));
    clipora::test::ToolFolder tools(clipora::test::ToolFolder::Tools::Real);
    QTemporaryDir work;
    QTemporaryDir windowFolder;
    QDir(work.path()).mkdir("row");
    QDir(work.path()).mkdir("direct");
    const QStringList inputs = CopiesOf(clip, work.filePath("row"), RowLength);
    if (inputs.isEmpty()) {
        std::fprintf(stderr, "cannot copy the clip\n");
        return 2;
    }
    const QStringList windowOutputs = OutputsFor(inputs, windowFolder.path());
    const QStringList directOutputs = OutputsFor(inputs, work.filePath("direct"));
    const std::vector<QStringList> windowCommands = WindowCommands(tools.Path(), inputs, windowOutputs);
    const std::vector<QStringList> directCommands = WindowCommands(tools.Path(), inputs, directOutputs);
    if (windowCommands.empty() || directCommands.empty()) {
        std::fprintf(stderr, "the prober did not answer for the clips\n");
        return 2;
    }

    clipora::test::FakeDesktop desktop;
    const std::unique_ptr<clipora::TCliporaForm> form(
        RowForm(clipora::bench::BenchEnvironment(tools, desktop), inputs, windowFolder.path()));
    std::array<Way, 3> ways{{
        {"window's row", [&] { return RowInWindow(*form, windowOutputs); }, windowOutputs, {}},
        {"one after another", [&] { return OneAfterAnother(directCommands); }, directOutputs, {}},
        {"all at once", [&] { return AllAtOnce(directCommands); }, directOutputs, {}},
    }};
    Way& row = ways[0];
    Way& sequence = ways[1];
    Way& together = ways[2];
    bool toldCommands = false;
    for (int i = 0; i < runs; ++i) {
        // Each of the three goes first in turn, so a warm cache or a busy neighbour favours none.
        for (std::size_t k = 0; k < ways.size(); ++k) {
            Way& way = ways[(k + static_cast<std::size_t>(i)) % ways.size()];
            std::optional<Measured> measured = MeasureOnce(way);
            if (!measured)
                return 2;
            way.Runs.push_back(std::move(*measured));
        }
        const Measured& r = row.Runs.back();
        const Measured& s = sequence.Runs.back();
        const Measured& t = together.Runs.back();
        CompareCommands(r.Seen.Conversions, windowCommands, toldCommands);
        std::printf("%s, run %d: window's row %.3f s (peak %.0f MiB, at most %d FFmpeg at once), one after another "
                    "%.3f s (peak %.0f MiB), all at once %.3f s (peak %.0f MiB, %d at once); row / one after another "
                    "%.3f, row / all at once %.3f\n",
                    qPrintable(where), i + 1, r.Seconds, Mib(r.Seen.PeakBytes), r.Seen.MostConversions, s.Seconds,
                    Mib(s.Seen.PeakBytes), t.Seconds, Mib(t.Seen.PeakBytes), t.Seen.MostConversions,
                    r.Seconds / s.Seconds, r.Seconds / t.Seconds);
        std::fflush(stdout);
    }

    std::vector<double> toSequence;
    std::vector<double> toTogether;
    for (int i = 0; i < runs; ++i) {
        toSequence.push_back(row.Runs[i].Seconds / sequence.Runs[i].Seconds);
        toTogether.push_back(row.Runs[i].Seconds / together.Runs[i].Seconds);
    }
    const auto seconds = [](const Measured& m) { return m.Seconds; };
    const auto peak = [](const Measured& m) { return Mib(m.Seen.PeakBytes); };
    const double ratio = Median(toSequence);
    int mostAtOnce = 0;
    for (const Measured& run : row.Runs)
        mostAtOnce = std::max(mostAtOnce, run.Seen.MostConversions);
    std::printf("%s, window's row / FFmpeg one after another: median ratio %.3f (target <= %.2f); window's row / "
                "all six at once: median ratio %.3f (no target); medians %.3f s / %.3f s / %.3f s; peak memory, "
                "median of the runs: window's row %.0f MiB (at most %d FFmpeg at once), all at once %.0f MiB, one "
                "after another %.0f MiB; %d runs\n",
                qPrintable(where), ratio, figure.Target, Median(toTogether), MedianOf(row.Runs, seconds),
                MedianOf(sequence.Runs, seconds), MedianOf(together.Runs, seconds), MedianOf(row.Runs, peak),
                mostAtOnce, MedianOf(together.Runs, peak), MedianOf(sequence.Runs, peak), runs);
    return ratio <= figure.Target ? 0 : 1;
}

// The processes below this process that were not there `before`: the row's.
struct RowProcesses {
    std::vector<clipora::bench::ProcessEntry> Before;
    std::vector<clipora::bench::ProcessEntry> Left;
    std::vector<pid_t> Groups;   // the process groups they are in, but the benchmark's own

    // Adds what a pass over /proc finds below this process that is neither known nor there before.
    void Look()
    {
        const auto among = [](const std::vector<clipora::bench::ProcessEntry>& list,
                              const clipora::bench::ProcessEntry& process) {
            return std::any_of(list.begin(), list.end(),
                               [&](const clipora::bench::ProcessEntry& p) { return p.SameProcess(process); });
        };
        for (const clipora::bench::ProcessEntry& process : clipora::bench::DescendantsOf(::getpid())) {
            if (among(Before, process) || among(Left, process))
                continue;
            Left.push_back(process);
            if (process.Group != ::getpgrp())
                Groups.push_back(process.Group);
        }
    }

    // Whether none is left, nor a process in one of their groups. The known ones are read again
    // alone, which takes little time; once none of them is left, a pass over /proc makes sure the
    // row has started no other since.
    bool Gone()
    {
        std::erase_if(Left, [](const clipora::bench::ProcessEntry& process) {
            return !clipora::bench::StillUnderItsParent(process);
        });
        if (!Left.empty() ||
            !std::all_of(Groups.begin(), Groups.end(), [](pid_t group) { return clipora::test::GroupGone(group); }))
            return false;
        Look();
        return Left.empty();
    }
};

// The PSP conversions running below this process that have begun to convert (they have had a
// tenth of a second of processor time): the files they write.
QStringList ConversionsUnderWay()
{
    QStringList writing;
    for (const clipora::bench::ProcessEntry& process : clipora::bench::DescendantsOf(::getpid())) {
        if (process.State == 'Z' || clipora::bench::CpuSeconds(process) < 0.1)
            continue;
        const QStringList arguments = clipora::bench::CommandLineOf(process.Pid);
        if (clipora::bench::PspConversion(arguments))
            writing << arguments.last();
    }
    return writing;
}

struct StopRun {
    double Ms = 0;       // click to the last process of the row gone
    double IdleMs = 0;   // click to the controls back
    int Converting = 0;  // FFmpeg converting at the click
    QStringList Writing; // the files they were writing
    int RowProcesses = 0;
    bool Ok = false;
};

// The row of long clips, stopped once as many FFmpeg as it runs at once convert: `wanted`, or as
// many as have started when no other one has started for a while. A file the row finished before
// the click stays; one being written at the click must not.
StopRun StopInWindow(clipora::TCliporaForm& form, int wanted)
{
    StopRun run;
    int most = 0;
    RowProcesses row{clipora::bench::DescendantsOf(::getpid()), {}, {}};
    form.ConvertButton->click();
    Clock::time_point lastStart = Clock::now();
    const bool converting = PollUntil(
        [&] {
            if (!form.JobRunning())
                return true;
            const int now = static_cast<int>(ConversionsUnderWay().size());
            if (now > most) {
                most = now;
                lastStart = Clock::now();
            }
            return form.ConvertButton->text() == "&Stop" && most > 0 &&
                   (most >= wanted || Clock::now() - lastStart > ConversionsSettle);
        },
        180000);
    if (!converting || !form.JobRunning()) {
        std::fprintf(stderr, "FFmpeg did not get to convert the long clips: %s\n", qPrintable(LogText(form)));
        return run;
    }
    run.Writing = ConversionsUnderWay();
    run.Converting = static_cast<int>(run.Writing.size());
    row.Look();
    run.RowProcesses = static_cast<int>(row.Left.size());

    const Clock::time_point click = Clock::now();
    form.ConvertButton->click();
    std::optional<Clock::time_point> goneAt;
    std::optional<Clock::time_point> idleAt;
    PollUntil(
        [&] {
            if (!goneAt && row.Gone())
                goneAt = Clock::now();
            if (!idleAt && !form.JobRunning())
                idleAt = Clock::now();
            return goneAt && idleAt;
        },
        10000);
    const QStringList log = form.Log.Lines();
    const bool outputLeft =
        std::any_of(run.Writing.begin(), run.Writing.end(), [](const QString& f) { return QFile::exists(f); });
    if (!goneAt || !idleAt || log.mid(log.size() - 2) != QStringList{"Stopped.", ""} || outputLeft ||
        form.ConvertButton->text() != "&Convert") {
        std::fprintf(stderr, "the stop did not end the row cleanly%s%s: %s\n", goneAt ? "" : " (a process was left)",
                     outputLeft ? " (a file being written was left)" : "", qPrintable(LogText(form)));
        return run;
    }
    run.Ms = Milliseconds(*goneAt - click);
    run.IdleMs = Milliseconds(*idleAt - click);
    run.Ok = true;
    return run;
}

// The stop figure on a row of six copies of the one-minute `longClip`, `stops` runs. 0 when the
// target is met, 1 when it is missed, 2 when a run failed.
int StopFigure(const clipora::test::ToolFolder& tools, const QString& longClip, int stops, int cpus)
{
    QTemporaryDir sources;
    QTemporaryDir outputFolder;
    const QStringList inputs = CopiesOf(longClip, sources.path(), RowLength);
    if (inputs.isEmpty()) {
        std::fprintf(stderr, "cannot copy the long clip\n");
        return 2;
    }
    // As many as the row may run at once on this machine, the cores allowing.
    const int wanted = std::min(RowLength, cpus);
    clipora::test::FakeDesktop desktop;
    const std::unique_ptr<clipora::TCliporaForm> form(
        RowForm(clipora::bench::BenchEnvironment(tools, desktop), inputs, outputFolder.path()));
    std::vector<double> stopTimes;
    std::vector<double> idleTimes;
    int fewest = RowLength;
    for (int i = 0; i < stops; ++i) {
        // What an earlier run finished goes, so that each run writes the same names.
        for (const QString& name : QDir(outputFolder.path()).entryList(QDir::Files))
            QFile::remove(outputFolder.filePath(name));
        const StopRun run = StopInWindow(*form, wanted);
        if (!run.Ok)
            return 2;
        stopTimes.push_back(run.Ms);
        idleTimes.push_back(run.IdleMs);
        fewest = std::min(fewest, run.Converting);
        std::printf("stop %d: %d FFmpeg converting at the click (%d processes of the row), all gone after %.1f ms, "
                    "controls back after %.1f ms\n",
                    i + 1, run.Converting, run.RowProcesses, run.Ms, run.IdleMs);
        std::fflush(stdout);
    }
    const double stop = Median(stopTimes);
    std::printf("Stop with a row of six one-minute clips converting, click to the last process of the row gone: "
                "median %.1f ms (target <= %.0f ms), min %.1f ms, max %.1f ms, %d runs; controls back: median "
                "%.1f ms; FFmpeg converting at the click: at least %d (%d wanted)\n",
                stop, StopTargetMs, *std::min_element(stopTimes.begin(), stopTimes.end()),
                *std::max_element(stopTimes.begin(), stopTimes.end()), stops, Median(idleTimes), fewest, wanted);
    if (fewest < wanted)
        std::printf("  fewer conversions ran at once than the figure is for: counted as missed\n");
    return stop <= StopTargetMs && fewest >= wanted ? 0 : 1;
}

// The worse of two exit statuses: a failure (any but 0 and 1) over a missed target over a met one.
int Worse(int a, int b)
{
    const auto rank = [](int status) { return status == 0 || status == 1 ? status : 2; };
    return std::max(rank(a), rank(b));
}

// Where the benchmark keeps its clip of a kind.
QString ClipFile(const QTemporaryDir& work, const ClipKind& kind)
{
    return work.filePath(QString("%1x%2-%3s.mp4").arg(kind.Width).arg(kind.Height).arg(kind.Seconds));
}

}  // namespace

int main(int argc, char** argv)
{
    clipora::bench::BenchApplication application(argc, argv);
    clipora::UseClassicLook();
    if (argc == 5 && QString::fromLocal8Bit(argv[1]) == PinnedRowMode) {
        const int figure = std::atoi(argv[2]);
        if (figure < 0 || figure >= static_cast<int>(RowFigures.size()))
            return 2;
        return PinnedRow(RowFigures[static_cast<std::size_t>(figure)], QString::fromLocal8Bit(argv[3]),
                         clipora::bench::CountArgument(argc, argv, 4, 5));
    }
    const int rows = clipora::bench::CountArgument(argc, argv, 1, 5);
    const int stops = clipora::bench::CountArgument(argc, argv, 2, 11);

    clipora::test::ToolFolder tools(clipora::test::ToolFolder::Tools::Real);
    QTemporaryDir work;
    const QString minuteClip = work.filePath("minute.mp4");
    // The minute-long clip is the 10 s one six times over, copied without encoding.
    if (!clipora::bench::MakeClip(tools.Path(), ClipFile(work, ShortClip), ShortClip.Width, ShortClip.Height,
                                  ShortClip.Seconds) ||
        !clipora::bench::MakeClip(tools.Path(), ClipFile(work, LongerClip), LongerClip.Width, LongerClip.Height,
                                  LongerClip.Seconds) ||
        clipora::bench::RunQuietly({tools.Path() + "ffmpeg", "-y", "-stream_loop", "5", "-i",
                                    ClipFile(work, ShortClip), "-c", "copy", minuteClip}) != 0) {
        std::fprintf(stderr, "cannot make the clips\n");
        return 2;
    }

    const std::vector<int> cpus = clipora::bench::UsableCpus();
    int status = 0;
    for (std::size_t i = 0; i < RowFigures.size(); ++i) {
        const RowFigure& figure = RowFigures[i];
        if (static_cast<int>(cpus.size()) < figure.Cpus) {
            std::printf("six %s clips on %d CPUs: skipped, this process may use only %zu (%s)\n", figure.Clip.Name,
                        figure.Cpus, cpus.size(), qPrintable(clipora::bench::CpuList(cpus)));
            continue;
        }
        std::fflush(stdout);
        const std::vector<int> first(cpus.begin(), cpus.begin() + figure.Cpus);
        const int part = clipora::bench::RunSelfPinned(
            first, {PinnedRowMode, QString::number(i), ClipFile(work, figure.Clip), QString::number(rows)});
        if (part != 0 && part != 1)
            std::fprintf(stderr, "six %s clips on %d CPUs: the part failed\n", figure.Clip.Name, figure.Cpus);
        status = Worse(status, part);
    }
    status = Worse(status, StopFigure(tools, minuteClip, stops, static_cast<int>(cpus.size())));
    return status;
}
