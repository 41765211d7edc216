// One job in the real window, timed from the Convert click to its output line, with the moment its
// converter ended, as the benchmarks of whole jobs measure them.
#pragma once

#include "BenchFigures.h"
#include "app/CliporaForm.h"
#include "support/FakeDesktop.h"
#include "support/FormTestAccess.h"
#include "support/ToolFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <thread>

namespace clipora::bench {

// The application of a benchmark of the window: on Qt's offscreen platform unless another one is
// set, and named as the program, whose settings and data folders it then takes.
class BenchApplication : public QApplication {
public:
    BenchApplication(int& argc, char** argv) : QApplication(OffscreenUnlessSet(argc), argv)
    {
        setApplicationName(QStringLiteral("Clipora"));
    }

private:
    // Before the application reads its platform.
    static int& OffscreenUnlessSet(int& argc)
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return argc;
    }
};

// The count given as argument `index` (at least 1), else `fallback`.
inline int CountArgument(int argc, char** argv, int index, int fallback)
{
    return argc > index ? std::max(1, std::atoi(argv[index])) : fallback;
}

// The window's environment for a measured job: the given tools, a desktop that answers without a
// person, and no desktop notice per job.
inline FormEnvironment BenchEnvironment(const test::ToolFolder& tools, test::FakeDesktop& desktop)
{
    FormEnvironment environment;
    environment.Notify = [](const QString&) {};
    environment.DesktopSeam = &desktop;
    environment.AppFolder = tools.Path();
    environment.Tools = tools.Table();
    return environment;
}

// Runs the event loop until `done` holds, checking it about every millisecond so that a figure of
// a few milliseconds is not rounded up to the loop's pace; false after `timeoutMs`.
inline bool PollUntil(const std::function<bool()>& done, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(500);
    }
    return true;
}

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
inline WindowRun RunInWindow(TCliporaForm& form, const QString& output)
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
    std::optional<Clock::time_point> exitAt;
    {
        // The converter starts once its stage begins, from the event loop: watched from then on,
        // long before a converter of a whole clip can end.
        std::optional<ExitWatch> watch;
        QTimer spawnLook;
        QObject::connect(&spawnLook, &QTimer::timeout, [&] {
            if (const pid_t pid = FormTestAccess::ConverterPid(form); pid > 0) {
                watch.emplace(pid);
                spawnLook.stop();
            }
        });
        spawnLook.start(1);
        if (!lineSeen)
            loop.exec();
        if (lineSeen && watch)
            exitAt = watch->EndedAt();
    }
    QObject::disconnect(connection);
    // Let the job's last steps (controls back, job reset) run before the next job.
    PollUntil([&] { return !form.JobRunning(); }, 60000);
    if (!lineSeen || !exitAt)
        return run;
    run.Ok = true;
    run.Seconds = Seconds(lineAt - start);
    run.DelayMs = std::chrono::duration<double, std::milli>(lineAt - *exitAt).count();
    run.ToExitSeconds = Seconds(*exitAt - start);
    return run;
}

}  // namespace clipora::bench
