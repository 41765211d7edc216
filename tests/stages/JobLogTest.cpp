// A job that works ahead of its turn keeps its log lines: told in its turn, they leave the window's
// log as the same lines told as they came would have, however often a progress line was replaced.
#include "stages/JobLog.h"
#include "support/WindowLog.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

// The window's log as the log's signals move it, from the lines it held before, and how often the
// log showed a share done.
struct HeardLog {
    HeardLog(JobLog& log, QStringList lines)
    {
        Window.Lines = std::move(lines);
        Window.Hear(&log, &JobLog::Appended, &JobLog::LastReplaced, &JobLog::LineEnsured);
        QObject::connect(&log, &JobLog::ProgressShown, &Window.Context, [this](int) { ++ProgressShown; });
    }
    test::WindowLog Window;
    int ProgressShown = 0;
};

using Writes = std::function<void(JobLog&)>;

struct KeptCase {
    const char* What;
    QStringList Before;   // the window's log when the job begins
    Writes Write;
};

TEST(JobLogTest, LinesKeptAndToldInTheirTurnLeaveTheLogAsLinesToldAsTheyCame)
{
    const Writes download = [](JobLog& log) {
        log.Append("Downloading with yt-dlp ...");
        for (int kb = 1; kb <= 300; ++kb) {
            log.EnsureLastLine();
            log.ReplaceLast(QStringLiteral("Read bytes: %1kb / 300kb ...").arg(kb));
            log.ShowProgress(kb / 3);
        }
        log.TellAboveLast("The sound track in English is used.");
        log.Append("ERROR: gone");
    };
    const std::vector<KeptCase> cases = {
        {"a download and its lines", {"File 2 of 3: a"}, download},
        {"a download into an empty log", {}, download},
        {"a progress line before any line of its own replaces the header",
         {"File 2 of 3: a"},
         [](JobLog& log) {
             log.ReplaceLast("Connecting ...");
             log.ReplaceLast("Connected.");
             log.Append("Start");
         }},
        {"a line ensured before the first", {}, [](JobLog& log) {
             log.EnsureLastLine();
             log.ReplaceLast("50%");
             log.ReplaceLast("100%");
         }},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.What);
        JobLog live;
        HeardLog told(live, c.Before);
        c.Write(live);

        JobLog ahead;
        HeardLog kept(ahead, c.Before);
        ahead.Keep();
        c.Write(ahead);
        EXPECT_EQ(kept.Window.Lines, c.Before) << "a kept line was told before its turn";
        EXPECT_EQ(kept.ProgressShown, 0) << "the progress of a job ahead was shown";
        EXPECT_EQ(ahead.LastLine(), live.LastLine());
        ahead.Tell();
        EXPECT_EQ(kept.Window.Lines, told.Window.Lines);

        // From its turn on, the lines are told as they come.
        ahead.Append("Start convert video ...");
        EXPECT_EQ(kept.Window.Lines.last(), "Start convert video ...");
    }
}

}  // namespace
}  // namespace clipora
