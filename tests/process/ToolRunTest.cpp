// A helper tool run beside the event loop: what the tool leaves running in its group when it exits
// by itself (yt-dlp's FFmpeg, say) goes with it.
#include "ConverterTestSupport.h"

#include "process/ToolRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace clipora {
namespace {

using jobtest::ReadFile;
using jobtest::ScratchFolder;
using jobtest::SubreaperScope;
using jobtest::WaitForEnd;

class ToolRunTest : public ::testing::Test {
protected:
    // The run's notifiers and timers need an event loop; this program has no application of its own.
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance())
            App = std::make_unique<QCoreApplication>(Argc, Argv);
    }
    static void TearDownTestSuite() { App.reset(); }

    // Runs the event loop until the run reports its end, or a generous deadline passes.
    std::optional<HelperToolResult> WaitForFinished(ToolRun& run)
    {
        std::optional<HelperToolResult> result;
        QObject::connect(&run, &ToolRun::Finished, [&](HelperToolResult r) { result = r; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!result && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return result;
    }

    ScratchFolder Folder;
    ConverterProcess Process;

    static inline int Argc = 1;
    static inline char Name[] = "process_tests";
    static inline char* Argv[] = {Name, nullptr};
    static inline std::unique_ptr<QCoreApplication> App;
};

TEST_F(ToolRunTest, ATrailOfTheToolInItsGroupEndsWhenTheToolHasExited)
{
    // As the subreaper, this process adopts the sleep once the shell is gone, so a sleep that
    // outlived the shell is seen here and cannot be mistaken for another process.
    SubreaperScope subreaper;
    ASSERT_TRUE(subreaper.Made);
    for (const int exitCode : {0, 7}) {
        SCOPED_TRACE(exitCode);
        const std::string pidFile = Folder.File("trail-" + std::to_string(exitCode) + ".pid");
        // The sleep holds neither of the tool's streams, so the run sees their end with the shell's.
        const QString script = QStringLiteral("sleep 600 >/dev/null 2>&1 & echo $! > \"$0\"; exit %1").arg(exitCode);
        ToolRun run(Process);
        ASSERT_TRUE(run.Start({"/bin/sh", "-c", script, QString::fromStdString(pidFile)}, {}));

        const std::optional<HelperToolResult> result = WaitForFinished(run);
        ASSERT_TRUE(result.has_value()) << "the run never reported its end";
        EXPECT_EQ(result->End, HelperToolEnd::Exited);
        EXPECT_EQ(result->ExitCode, exitCode);
        EXPECT_FALSE(run.Running());

        // The shell wrote the pid before it exited, so the file is whole once the run has ended.
        const std::string pid = ReadFile(pidFile);
        ASSERT_TRUE(pid.ends_with('\n')) << "no pid from the shell: '" << pid << "'";
        const pid_t trail = std::stoi(pid);
        ASSERT_GT(trail, 0);
        const int status = WaitForEnd(trail);
        ASSERT_NE(status, -1) << "the tool's own child outlived the run";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ended with status " << status;
    }
}

}  // namespace
}  // namespace clipora
