// Cost of the window around a page that yt-dlp reads as a playlist, on an RSS feed served from a
// site on 127.0.0.1 (yt-dlp's generic extractor lists the items' enclosures).
//  - Listing: a feed of 100 items, from the Convert click to the "Playlist: " line, against yt-dlp
//    alone listing the same feed (--flat-playlist). The row is stopped after the line, untimed.
//  - A row of five: a feed of 5 items, each enclosing a 10 s 640x360 clip, from the click to
//    "Converted 5 of 5 files.", against the five entry addresses converted as five single page
//    jobs typed one after another. The row downloads ahead while it converts, and runs several
//    conversions at once, as many as the processors allow; the listing is what it costs beyond
//    the five jobs. Once with the site serving at a home line's pace (1 MB/s), once as fast as it
//    can.
// Each measured pair alternates which of the two goes first.
// Usage: PlaylistBench [runs]   (default 5). Exits with 1 when a target is missed.
#include "BenchFigures.h"
#include "BenchProcess.h"
#include "BenchWindow.h"
#include "app/CliporaForm.h"
#include "support/FakeDesktop.h"
#include "support/LocalHttpServer.h"
#include "support/TestFiles.h"
#include "support/ToolFolder.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using clipora::bench::Clock;
using clipora::bench::Median;
using clipora::bench::PollUntil;
using clipora::bench::RunQuietly;
using clipora::bench::Seconds;
using clipora::test::LocalHttpServer;
using clipora::test::ReceivedRequest;
using clipora::test::Response;
using clipora::test::ServerConnection;

constexpr double ListingRatioTarget = 1.2;
// A row whose downloads run beside its conversions, several conversions at once: most of the
// downloads' time and much of the conversions' is saved when the line is slow, much of the
// conversions' when the site is at hand.
constexpr double ThrottledRowRatioTarget = 0.55;
constexpr double RowRatioTarget = 0.75;
constexpr std::size_t ThrottledBytesPerSecond = 1000000;
constexpr int ListedEntries = 100;
constexpr int RowEntries = 5;
const QString FeedTitle = QStringLiteral("Bench course");
const QString YtDlpLine = QStringLiteral("Downloading with yt-dlp ...");
const QString ConverterLine = QStringLiteral("Start convert video ...");
const QString OutputLine = QStringLiteral("Output video file: ");

// An RSS feed of `count` items, the n-th titled "Lecture n" and enclosing `<base>/<n>.mp4`.
std::string Feed(const QString& base, int count)
{
    QString feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>" + FeedTitle +
                   "</title><link>" + base + "/</link><description>Lectures</description>\n";
    for (int i = 1; i <= count; ++i)
        feed += QString("<item><title>Lecture %1</title><enclosure url=\"%2/%1.mp4\" type=\"video/mp4\" "
                        "length=\"1\"/></item>\n")
                    .arg(i)
                    .arg(base);
    return (feed + "</channel></rss>\n").toStdString();
}

QString LogText(clipora::TCliporaForm& form)
{
    return form.Log.Lines().join(" | ");
}

// What the log showed on the way, as moments: where each part of a job begins and ends.
enum class Mark { Click, YtDlp, Converter, Output };

// The parts of one or more clicks' time, summed over their jobs.
struct JobParts {
    double BeforeYtDlp = 0;   // click to yt-dlp: the page fetch and the tool survey
    double Listing = 0;       // a yt-dlp run that listed, to the next yt-dlp
    double YtDlp = 0;         // yt-dlp's download, to the converter's start
    double Converter = 0;     // probe and FFmpeg, to the output line
    double Between = 0;       // an output line to the next job's yt-dlp or click
};

using Marks = std::vector<std::pair<Mark, Clock::time_point>>;

JobParts PartsOf(const Marks& marks)
{
    JobParts parts;
    for (std::size_t i = 1; i < marks.size(); ++i) {
        const double span = Seconds(marks[i].second - marks[i - 1].second);
        const Mark from = marks[i - 1].first;
        const Mark to = marks[i].first;
        if (from == Mark::Click)
            parts.BeforeYtDlp += span;
        else if (from == Mark::YtDlp && to == Mark::YtDlp)
            parts.Listing += span;
        else if (from == Mark::YtDlp)
            parts.YtDlp += span;
        else if (from == Mark::Converter)
            parts.Converter += span;
        else
            parts.Between += span;
    }
    return parts;
}

// One click in the window, the event loop running as in the program: when the log's last line
// first met the end condition, and the marks of the way there (added to `marks`).
struct ClickRun {
    Clock::time_point Start;
    std::optional<Clock::time_point> End;
    QString EndLine;
    int YtDlpRuns = 0;
    std::optional<double> Seconds() const
    {
        return End ? std::optional<double>(clipora::bench::Seconds(*End - Start)) : std::nullopt;
    }
};

// Clicks Convert and waits for a last line that meets `done`, or for the row's end without one.
ClickRun ClickUntil(clipora::TCliporaForm& form, const std::function<bool(const QString&)>& done, Marks& marks)
{
    ClickRun run;
    QEventLoop loop;
    QString previous;
    const auto connection = QObject::connect(form.LogMemo, &QPlainTextEdit::textChanged, [&] {
        if (run.End)
            return;
        const QString last = form.Log.Last();
        const Clock::time_point now = Clock::now();
        if (last != previous) {
            if (last == YtDlpLine) {
                marks.emplace_back(Mark::YtDlp, now);
                ++run.YtDlpRuns;
            } else if (last == ConverterLine) {
                marks.emplace_back(Mark::Converter, now);
            } else if (last.startsWith(OutputLine)) {
                marks.emplace_back(Mark::Output, now);
            }
        }
        previous = last;
        if (done(last)) {
            run.End = now;
            run.EndLine = last;
            loop.quit();
        }
    });
    // A row that ends otherwise ends the wait too; the timer's pace costs nothing to a met line.
    QTimer ended;
    QObject::connect(&ended, &QTimer::timeout, [&] {
        if (!form.JobRunning())
            loop.quit();
    });
    ended.start(50);
    QTimer::singleShot(900000, &loop, &QEventLoop::quit);
    run.Start = Clock::now();
    marks.emplace_back(Mark::Click, run.Start);
    form.ConvertButton->click();
    if (!run.End)
        loop.exec();
    QObject::disconnect(connection);
    return run;
}

bool ControlsBack(clipora::TCliporaForm& form)
{
    return !form.JobRunning() && form.FolderEdit->isEnabled() && form.ConvertButton->text() == "&Convert";
}

struct ListingRun {
    double Seconds = 0;
    JobParts Parts;
    double StopSeconds = 0;   // the untimed stop afterwards, for the record
    bool Ok = false;
};

// The listing in the window: click to the "Playlist: " line; then Stop, until the controls are back.
ListingRun ListingInWindow(clipora::TCliporaForm& form, const QString& expected)
{
    ListingRun run;
    Marks marks;
    const ClickRun click =
        ClickUntil(form, [](const QString& line) { return line.startsWith("Playlist: "); }, marks);
    if (!click.End || click.EndLine != expected || click.YtDlpRuns != 1) {
        std::fprintf(stderr, "the listing did not come: %s\n", qPrintable(LogText(form)));
        return run;
    }
    const Clock::time_point stop = Clock::now();
    if (form.JobRunning() && form.ConvertButton->text() == "&Stop")
        form.ConvertButton->click();
    if (!PollUntil([&] { return ControlsBack(form); }, 30000)) {
        std::fprintf(stderr, "the row did not stop: %s\n", qPrintable(LogText(form)));
        return run;
    }
    run.Seconds = *click.Seconds();
    run.Parts = PartsOf(marks);
    run.StopSeconds = Seconds(Clock::now() - stop);
    run.Ok = true;
    return run;
}

struct RowRun {
    double Seconds = 0;
    JobParts Parts;
    bool Ok = false;
};

QStringList OutputNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The feed's row in the window, into a folder of its own: click to the summary line.
RowRun RowInWindow(clipora::TCliporaForm& form, const QString& feed)
{
    RowRun run;
    QTemporaryDir folder;
    form.FolderEdit->setText(folder.path());
    form.PageEdit->setText(feed);
    const QString summary = QString("Converted %1 of %1 files.").arg(RowEntries);
    Marks marks;
    const ClickRun click = ClickUntil(form, [&](const QString& line) { return line == summary; }, marks);
    const bool ended = PollUntil([&] { return ControlsBack(form); }, 30000);
    if (!click.End || !ended || OutputNames(folder.path()).size() != RowEntries || click.YtDlpRuns != RowEntries + 1) {
        std::fprintf(stderr, "the feed's row did not convert every entry: %s\n", qPrintable(LogText(form)));
        return run;
    }
    marks.emplace_back(Mark::Output, *click.End);
    run.Seconds = *click.Seconds();
    run.Parts = PartsOf(marks);
    run.Ok = true;
    return run;
}

// The same entries as single page jobs, one address typed and converted after the other, into a
// folder of their own: the first click to the last output line, the typing between them included.
RowRun SinglesInWindow(clipora::TCliporaForm& form, const QStringList& addresses)
{
    RowRun run;
    QTemporaryDir folder;
    form.FolderEdit->setText(folder.path());
    Marks marks;
    std::optional<Clock::time_point> start;
    Clock::time_point end;
    for (const QString& address : addresses) {
        form.PageEdit->setText(address);
        const ClickRun click =
            ClickUntil(form, [](const QString& line) { return line.startsWith(OutputLine); }, marks);
        if (!click.End || click.YtDlpRuns != 1 || !PollUntil([&] { return ControlsBack(form); }, 30000)) {
            std::fprintf(stderr, "a single page job failed: %s\n", qPrintable(LogText(form)));
            return run;
        }
        if (!start)
            start = click.Start;
        end = *click.End;
    }
    if (OutputNames(folder.path()).size() != static_cast<qsizetype>(addresses.size())) {
        std::fprintf(stderr, "the single page jobs left %lld files\n",
                     static_cast<long long>(OutputNames(folder.path()).size()));
        return run;
    }
    run.Seconds = Seconds(end - *start);
    run.Parts = PartsOf(marks);
    run.Ok = true;
    return run;
}

// The medians of each part over the runs, as one line.
QString PartsLine(const std::vector<JobParts>& runs)
{
    const auto median = [&](double JobParts::*part) {
        std::vector<double> values;
        for (const JobParts& parts : runs)
            values.push_back(parts.*part);
        return Median(values);
    };
    return QString("before yt-dlp %1 s, listing %2 s, yt-dlp downloads %3 s, conversions %4 s, between jobs %5 s")
        .arg(median(&JobParts::BeforeYtDlp), 0, 'f', 3)
        .arg(median(&JobParts::Listing), 0, 'f', 3)
        .arg(median(&JobParts::YtDlp), 0, 'f', 3)
        .arg(median(&JobParts::Converter), 0, 'f', 3)
        .arg(median(&JobParts::Between), 0, 'f', 3);
}

// Sends `bytes` at `perSecond`, in pieces a tenth of a second's worth, as a home line delivers.
void SendThrottled(ServerConnection& c, const std::string& bytes, std::size_t perSecond)
{
    const std::size_t piece = perSecond / 10;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        if (!c.Send(std::string_view(bytes).substr(at, piece)) || c.WaitForStop(std::chrono::milliseconds(100)))
            return;
    }
}

// Runs `first` and `second` in the order of run `i`, so a warm cache or a busy neighbour favours
// neither.
void Alternate(int i, const std::function<void()>& first, const std::function<void()>& second)
{
    if (i % 2 == 0) {
        first();
        second();
    } else {
        second();
        first();
    }
}

// The feed's row against its entries one by one, `runs` times alternated; prints each run, the
// median ratio against `target` and where the time went. False when the target is missed; a run
// that fails ends the benchmark.
bool RowFigures(clipora::TCliporaForm& form, const QString& feed, const QStringList& entries, int runs, double target,
                const char* pace)
{
    std::vector<double> ratios, rowTimes, singleTimes;
    std::vector<JobParts> rowParts, singleParts;
    for (int i = 0; i < runs; ++i) {
        RowRun row;
        RowRun singles;
        Alternate(
            i, [&] { row = RowInWindow(form, feed); }, [&] { singles = SinglesInWindow(form, entries); });
        if (!row.Ok || !singles.Ok) {
            std::fprintf(stderr, "a row run failed\n");
            std::exit(2);
        }
        rowTimes.push_back(row.Seconds);
        singleTimes.push_back(singles.Seconds);
        rowParts.push_back(row.Parts);
        singleParts.push_back(singles.Parts);
        ratios.push_back(row.Seconds / singles.Seconds);
        std::printf("row run %d, %s: feed's row %.3f s (its listing %.3f s), five single page jobs %.3f s, "
                    "ratio %.3f\n",
                    i + 1, pace, row.Seconds, row.Parts.Listing, singles.Seconds, ratios.back());
    }
    const double ratio = Median(ratios);
    std::printf("a feed of %d clips as one row / its %d entries as single page jobs, %s: median ratio %.3f "
                "(target <= %.2f); medians %.3f s / %.3f s, %d runs\n",
                RowEntries, RowEntries, pace, ratio, target, Median(rowTimes), Median(singleTimes), runs);
    // Where the time went, summed over each run's jobs, as the log tells it: a download done ahead
    // shows as a yt-dlp that takes no time in its turn.
    std::printf("  feed's row:       %s\n", qPrintable(PartsLine(rowParts)));
    std::printf("  single page jobs: %s\n", qPrintable(PartsLine(singleParts)));
    return ratio <= target;
}

}  // namespace

int main(int argc, char** argv)
{
    clipora::bench::BenchApplication application(argc, argv);
    const int runs = clipora::bench::CountArgument(argc, argv, 1, 5);
    const QString ytDlp = QStandardPaths::findExecutable("yt-dlp");
    if (ytDlp.isEmpty()) {
        std::fprintf(stderr, "no yt-dlp on PATH\n");
        return 2;
    }

    clipora::test::ToolFolder tools(clipora::test::ToolFolder::Tools::Real);
    QTemporaryDir work;
    const QString clip = work.filePath("clip.mp4");
    if (!clipora::bench::MakeTenSecondClip(tools.Path(), clip)) {
        std::fprintf(stderr, "cannot make the clip\n");
        return 2;
    }
    const std::string clipBytes = clipora::test::ReadAll(clip).toStdString();

    // Entries of the long feed are only listed, never fetched: they point at a few bytes.
    std::string longFeed;
    std::string shortFeed;
    std::string slowFeed;
    LocalHttpServer server([&](const ReceivedRequest& request, ServerConnection& c) {
        const std::string& target = request.Target;
        if (target == "/long/feed.xml")
            c.Send(Response(200, "OK", {"Content-Type: application/rss+xml"}, longFeed));
        else if (target == "/short/feed.xml")
            c.Send(Response(200, "OK", {"Content-Type: application/rss+xml"}, shortFeed));
        else if (target == "/slow/feed.xml")
            c.Send(Response(200, "OK", {"Content-Type: application/rss+xml"}, slowFeed));
        else if (target.rfind("/slow/", 0) == 0)
            SendThrottled(c, Response(200, "OK", {"Content-Type: video/mp4"}, clipBytes), ThrottledBytesPerSecond);
        else if (target.rfind("/long/", 0) == 0)
            c.Send(Response(200, "OK", {"Content-Type: video/mp4"}, "video"));
        else if (target.rfind("/short/", 0) == 0)
            c.Send(Response(200, "OK", {"Content-Type: video/mp4"}, clipBytes));
        else
            c.Send(Response(404, "Not Found", {}, ""));
    });
    const QString site = QString("http://127.0.0.1:%1").arg(server.Port());
    longFeed = Feed(site + "/long", ListedEntries);
    shortFeed = Feed(site + "/short", RowEntries);
    slowFeed = Feed(site + "/slow", RowEntries);
    const QString longAddress = site + "/long/feed.xml";
    const auto entriesOf = [&](const QString& folder) {
        QStringList addresses;
        for (int i = 1; i <= RowEntries; ++i)
            addresses << QString("%1/%2/%3.mp4").arg(site, folder).arg(i);
        return addresses;
    };
    std::printf("the clip: %lld bytes; the slow site serves %zu bytes a second\n",
                static_cast<long long>(clipBytes.size()), ThrottledBytesPerSecond);
    tools.WriteSettings(QString("[convert]\nsite=%1\n").arg(site));

    clipora::test::FakeDesktop desktop;
    clipora::FormEnvironment environment = clipora::bench::BenchEnvironment(tools, desktop);
    environment.YtDlpSearchPath = QFileInfo(ytDlp).absolutePath();
    // The yt-dlp measured is the one given, never a copy of Clipora's own in the user's data folder,
    // and what the runs convert is recorded in a folder of the benchmark's, not the user's.
    environment.OwnToolFolder.clear();
    QTemporaryDir records;
    environment.RecordFolder = records.path() + "/";
    clipora::TCliporaForm form(environment);
    form.PageRadioButton->setChecked(true);
    QTemporaryDir listingOutputs;

    int status = 0;
    {
        const QString expected = QString("Playlist: %1, %2 videos.").arg(FeedTitle).arg(ListedEntries);
        std::vector<double> ratios, windowTimes, aloneTimes, beforeYtDlp;
        for (int i = 0; i < runs; ++i) {
            ListingRun window;
            std::optional<double> alone;
            Alternate(
                i,
                [&] {
                    form.FolderEdit->setText(listingOutputs.path());
                    form.PageEdit->setText(longAddress);
                    window = ListingInWindow(form, expected);
                },
                [&] {
                    const Clock::time_point start = Clock::now();
                    if (RunQuietly({ytDlp, "--ignore-config", "--flat-playlist", "--", longAddress}) == 0)
                        alone = Seconds(Clock::now() - start);
                });
            if (!window.Ok || !alone) {
                std::fprintf(stderr, "a listing run failed\n");
                return 2;
            }
            windowTimes.push_back(window.Seconds);
            aloneTimes.push_back(*alone);
            beforeYtDlp.push_back(window.Parts.BeforeYtDlp);
            ratios.push_back(window.Seconds / *alone);
            std::printf("listing run %d: window %.3f s (%.3f s before yt-dlp; stop %.3f s), yt-dlp alone %.3f s, "
                        "ratio %.3f\n",
                        i + 1, window.Seconds, window.Parts.BeforeYtDlp, window.StopSeconds, *alone, ratios.back());
        }
        const double ratio = Median(ratios);
        std::printf("listing a %d-item feed, window / yt-dlp alone: median ratio %.3f (target <= %.2f); "
                    "medians %.3f s / %.3f s, %.3f s of the window's before yt-dlp, %d runs\n",
                    ListedEntries, ratio, ListingRatioTarget, Median(windowTimes), Median(aloneTimes),
                    Median(beforeYtDlp), runs);
        if (ratio > ListingRatioTarget)
            status = 1;
    }
    if (!RowFigures(form, site + "/slow/feed.xml", entriesOf("slow"), runs, ThrottledRowRatioTarget, "at 1 MB/s"))
        status = 1;
    if (!RowFigures(form, site + "/short/feed.xml", entriesOf("short"), runs, RowRatioTarget, "unthrottled"))
        status = 1;
    server.Stop();
    return status;
}
