// Cost of the window around a watch-page job that goes through yt-dlp. A page of today on a site
// on 127.0.0.1 names a 10 s 640x360 clip; the whole job in the real window (Convert click to the
// "Output video file: " line) is timed against yt-dlp alone with the same command followed by
// ffmpeg alone with the same arguments on the same file, alternating the two.
// Usage: YtDlpJobBench [runs]   (default 5). Exits with 1 when the target is missed.
#include "BenchFigures.h"
#include "BenchProcess.h"
#include "BenchWindow.h"
#include "app/CliporaForm.h"
#include "media/ConverterTools.h"
#include "support/FakeDesktop.h"
#include "support/FormTestAccess.h"
#include "support/LocalHttpServer.h"
#include "support/TestFiles.h"
#include "support/ToolFolder.h"
#include "support/ToolRun.h"
#include "ytdlp/YtDlp.h"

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
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using clipora::bench::Clock;
using clipora::bench::Median;
using clipora::bench::Seconds;
using clipora::test::LocalHttpServer;
using clipora::test::ReceivedRequest;
using clipora::test::Response;
using clipora::test::ServerConnection;

constexpr double RatioTarget = 1.05;

// One job in the window, the event loop running as in the program; the seconds from the click to
// the output line, or nothing when the job ended otherwise.
std::optional<double> RunInWindow(clipora::TCliporaForm& form)
{
    QEventLoop loop;
    std::optional<Clock::time_point> end;
    const auto connection = QObject::connect(form.LogMemo, &QPlainTextEdit::textChanged, [&] {
        if (!end && form.Log.Last().startsWith("Output video file: ")) {
            end = Clock::now();
            loop.quit();
        }
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    const Clock::time_point start = Clock::now();
    form.ConvertButton->click();
    if (!end && !form.FolderEdit->isEnabled())
        loop.exec();
    QObject::disconnect(connection);
    // Let the job's last steps run (the record of what was converted is written beside the window,
    // after the output line), then make room for the next output.
    clipora::bench::PollUntil([&] { return !form.JobRunning(); }, 60000);
    if (!end)
        return std::nullopt;
    const QString output = form.Log.Last().mid(19);
    QFile::remove(output);
    return Seconds(*end - start);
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
    const std::string page = "<html><head><title>Bench clip</title></head><body>"
                             "<video><source src=\"/media/clip.mp4\" type=\"video/mp4\"></video></body></html>";
    LocalHttpServer server([&](const ReceivedRequest& request, ServerConnection& c) {
        if (request.Target == "/watch?v=bench")
            c.Send(Response(200, "OK", {"Content-Type: text/html"}, page));
        else if (request.Target == "/media/clip.mp4")
            c.Send(Response(200, "OK", {"Content-Type: video/mp4"}, clipBytes));
        else
            c.Send(Response(404, "Not Found", {}, ""));
    });
    const QString address = QString("http://127.0.0.1:%1/watch?v=bench").arg(server.Port());
    tools.WriteSettings(QString("[convert]\nsite=http://127.0.0.1:%1\n").arg(server.Port()));

    clipora::test::FakeDesktop desktop;
    clipora::FormEnvironment environment;
    environment.Notify = [](const QString&) {};   // no notice per measured job
    environment.DesktopSeam = &desktop;
    environment.AppFolder = tools.Path();
    environment.Tools = tools.Table();
    environment.YtDlpSearchPath = QFileInfo(ytDlp).absolutePath();
    // The yt-dlp measured is the one given, never a copy of Clipora's own in the user's data folder,
    // and what the runs convert is recorded in a folder of the benchmark's.
    environment.OwnToolFolder.clear();
    QTemporaryDir records;
    environment.RecordFolder = records.path() + "/";
    clipora::TCliporaForm form(environment);
    form.PageRadioButton->setChecked(true);
    form.PageEdit->setText(address);
    QTemporaryDir outputs;
    form.FolderEdit->setText(outputs.path());

    // The same two programs by hand: yt-dlp with the job's command, then ffmpeg with the job's form.
    const auto runAlone = [&]() -> std::optional<double> {
        QTemporaryDir folder;
        const Clock::time_point start = Clock::now();
        if (!clipora::test::RunToolQuietly(ytDlp, clipora::YtDlpCommand(ytDlp, tools.Path(), folder.path() + "/", address)
                                                       .mid(1))
                 .Succeeded)
            return std::nullopt;
        const QString downloaded = folder.filePath("download.mp4");
        const QString output = folder.filePath("out.mp4");
        const QStringList psp = clipora::FfmpegPspForm(tools.Path(), downloaded, output, "download");
        if (!clipora::test::RunToolQuietly(psp.first(), psp.mid(1)).Succeeded)
            return std::nullopt;
        return Seconds(Clock::now() - start);
    };

    std::vector<double> ratios;
    std::vector<double> windowTimes;
    std::vector<double> aloneTimes;
    for (int i = 0; i < runs; ++i) {
        std::optional<double> window;
        std::optional<double> alone;
        // Alternate which one goes first, so a warm cache or a busy neighbour favours neither.
        for (int part = 0; part < 2; ++part) {
            if ((part == 0) == (i % 2 == 0))
                window = RunInWindow(form);
            else
                alone = runAlone();
        }
        if (!window || !alone) {
            std::fprintf(stderr, "a run failed: %s\n", qPrintable(form.Log.Lines().join(" | ")));
            return 2;
        }
        windowTimes.push_back(*window);
        aloneTimes.push_back(*alone);
        ratios.push_back(*window / *alone);
        std::printf("run %d: window %.3f s, yt-dlp then ffmpeg alone %.3f s, ratio %.3f\n", i + 1, *window, *alone,
                    ratios.back());
    }
    const double ratio = Median(ratios);
    std::printf("watch-page job through yt-dlp, window / yt-dlp and ffmpeg alone: median ratio %.3f "
                "(target <= %.2f); medians %.3f s / %.3f s, %d runs\n",
                ratio, RatioTarget, Median(windowTimes), Median(aloneTimes), runs);
    server.Stop();
    return ratio <= RatioTarget ? 0 : 1;
}
