// The real program on a real X display (a private Xvfb), as a window manager sees it: the title
// of every top-level window it opens, read from the window's own properties, is exactly the
// caption the program gives it. Qt would otherwise add the application's name to each of them.
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

const int WaitMs = 20000;

// Polls `done` until it holds or the time is up; gives its last value.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = WaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return done();
        QThread::msleep(50);
    }
    return true;
}

// An X server of the test's own. Servers that choose their display number themselves can pick
// the same one when they start side by side; a server started for a given number takes that
// number's lock file or ends at once, so the test tries numbers until one is its own.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        const int first = 200 + static_cast<int>(QCoreApplication::applicationPid() % 3000);
        for (int number = first; number < first + 50 && Name.isEmpty(); ++number) {
            if (Start(number))
                Name = ":" + QString::number(number);
        }
    }

    ~VirtualDisplay() { Stop(); }

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when no server came up.
    QString Name;

    QString Diagnostics()
    {
        return QString("server %1, exit %2: %3").arg(Server.state() == QProcess::Running ? "running" : "ended")
            .arg(Server.exitCode()).arg(QString::fromLocal8Bit(Server.readAllStandardError()));
    }

private:
    // True once the server accepts clients on `number`, which it announces on standard output.
    bool Start(int number)
    {
        Server.setProgram(QStringLiteral("Xvfb"));
        // Without -noreset the server starts afresh whenever its last client leaves, and the
        // program's first connection could fall into that moment between two polls of the test.
        Server.setArguments({":" + QString::number(number), "-displayfd", "1", "-noreset", "-screen", "0",
                             "800x700x24", "-nolisten", "tcp"});
        Server.start();
        if (!Server.waitForStarted(WaitMs))
            return false;
        QByteArray announced;
        WaitFor([&] {
            Server.waitForReadyRead(50);
            announced += Server.readAllStandardOutput();
            return announced.contains('\n') || Server.state() == QProcess::NotRunning;
        });
        if (announced.trimmed() == QByteArray::number(number) && Server.state() == QProcess::Running)
            return true;
        Stop();
        return false;
    }

    void Stop()
    {
        if (Server.state() == QProcess::NotRunning)
            return;
        Server.terminate();
        if (!Server.waitForFinished(5000)) {
            Server.kill();
            Server.waitForFinished(5000);
        }
    }

    QProcess Server;
};

struct XWindow {
    QString Id;
    QString NetName;   // _NET_WM_NAME, what current window managers show
    QString Name;      // WM_NAME, what older ones show
};

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "xprop"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        }
        ASSERT_FALSE(Display.Name.isEmpty()) << "Xvfb did not start";
        // A copy of the program: it writes its settings file into its own folder at the end.
        ASSERT_TRUE(QFile::copy(QStringLiteral(CLIPORA_BIN_DIR "clipora"), Folder.filePath("clipora")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", Display.Name);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("WAYLAND_DISPLAY");
        // Under the sanitizers, what libraries of the desktop keep until the end is not ours.
        QString leakOptions = environment.value("LSAN_OPTIONS");
        leakOptions += (leakOptions.isEmpty() ? "" : ":") + QStringLiteral("suppressions=" CLIPORA_TEST_DATA "desktop-leaks.supp");
        environment.insert("LSAN_OPTIONS", leakOptions);
        Program.setProcessEnvironment(environment);
        Program.setProgram(Folder.filePath("clipora"));
        Program.setProcessChannelMode(QProcess::ForwardedChannels);
    }

    void TearDown() override
    {
        if (Program.state() != QProcess::NotRunning) {
            Program.kill();
            Program.waitForFinished(5000);
        }
    }

    // Runs an X tool against the test's display; gives its standard output.
    QString X(const QString& tool, const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", Display.Name);
        process.setProcessEnvironment(environment);
        process.start(tool, arguments);
        process.waitForFinished(WaitMs);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString Property(const QString& id, const QString& name)
    {
        // xprop -notype prints: NAME = "value"
        const QString line = X("xprop", {"-id", id, "-notype", name}).trimmed();
        const QRegularExpressionMatch match = QRegularExpression("^[A-Z_]+ = \"(.*)\"$").match(line);
        return match.hasMatch() ? match.captured(1) : "(" + line + ")";
    }

    QList<XWindow> VisibleWindows()
    {
        QList<XWindow> windows;
        for (const QString& id : X("xdotool", {"search", "--onlyvisible", "--name", "."}).split('\n', Qt::SkipEmptyParts))
            windows.append({id, Property(id, "_NET_WM_NAME"), Property(id, "WM_NAME")});
        return windows;
    }

    // Waits until exactly `count` top-level windows are shown; gives them, the newest last.
    QList<XWindow> WaitForWindows(qsizetype count)
    {
        QList<XWindow> windows;
        WaitFor([&] {
            windows = VisibleWindows();
            return windows.size() == count;
        });
        return windows;
    }

    void Click(const XWindow& window, int x, int y)
    {
        X("xdotool", {"mousemove", "--window", window.Id, QString::number(x), QString::number(y), "click", "1"});
    }

    void PressEscape() { X("xdotool", {"key", "Escape"}); }

    VirtualDisplay Display;
    QTemporaryDir Folder;
    QProcess Program;
};

TEST_F(DesktopTest, EveryWindowCarriesExactlyItsOwnTitle)
{
    Program.start();
    ASSERT_TRUE(Program.waitForStarted(WaitMs));
    const QList<XWindow> start = WaitForWindows(1);
    ASSERT_EQ(start.size(), 1) << "the main window did not show; " << Display.Diagnostics().toStdString();
    const XWindow main = start.first();
    EXPECT_EQ(main.NetName, "Clipora 1.0");
    EXPECT_EQ(main.Name, "Clipora 1.0");

    // Window positions of the layout: Convert, Open and Select, Close.
    struct Opened {
        const char* What;
        QPoint Button;
        QString Title;
    };
    const Opened opened[] = {
        {"the refusal of an empty input", {388, 542}, "Clipora"},
        {"the open dialog", {450, 161}, "Open"},
        {"the folder picker", {450, 297}, "Select a Output folder"},
    };
    for (const Opened& o : opened) {
        SCOPED_TRACE(o.What);
        Click(main, o.Button.x(), o.Button.y());
        const QList<XWindow> windows = WaitForWindows(2);
        ASSERT_EQ(windows.size(), 2) << "nothing opened";
        const XWindow& other = windows.at(0).Id == main.Id ? windows.at(1) : windows.at(0);
        EXPECT_EQ(other.NetName, o.Title);
        EXPECT_EQ(other.Name, o.Title);
        EXPECT_EQ(Property(main.Id, "_NET_WM_NAME"), "Clipora 1.0");
        PressEscape();
        ASSERT_EQ(WaitForWindows(1).size(), 1) << "Escape did not close it";
    }

    Click(main, 480, 542);
    ASSERT_TRUE(Program.waitForFinished(WaitMs)) << "Close did not end the program";
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 0);
}

}  // namespace
