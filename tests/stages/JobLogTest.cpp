// A job that works ahead of its turn keeps its log lines: told in its turn, they leave the window's
// log as the same lines told as they came would have, however often a progress line was replaced.
#include "stages/JobLog.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

// The window's log as the signals move it.
struct WindowLog {
    explicit WindowLog(JobLog& log, QStringList lines) : Lines(std::move(lines))
    {
        QObject::connect(&log, &JobLog::Appended, [this](const QString& line) { Lines << line; });
        QObject::connect(&log, &JobLog::LastReplaced, [this](const QString& line) {
            if (!Lines.isEmpty())
                Lines.last() = line;
        });
        QObject::connect(&log, &JobLog::LineEnsured, [this] {
            if (Lines.isEmpty())
                Lines << QString();
        });
        QObject::connect(&log, &JobLog::ProgressShown, [this](int) { ++ProgressShown; });
    }
    QStringList Lines;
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
        WindowLog told(live, c.Before);
        c.Write(live);

        JobLog ahead;
        WindowLog kept(ahead, c.Before);
        ahead.Keep();
        c.Write(ahead);
        EXPECT_EQ(kept.Lines, c.Before) << "a kept line was told before its turn";
        EXPECT_EQ(kept.ProgressShown, 0) << "the progress of a job ahead was shown";
        EXPECT_EQ(ahead.LastLine(), live.LastLine());
        ahead.Tell();
        EXPECT_EQ(kept.Lines, told.Lines);

        // From its turn on, the lines are told as they come.
        ahead.Append("Start convert video ...");
        EXPECT_EQ(kept.Lines.last(), "Start convert video ...");
    }
}

}  // namespace
}  // namespace clipora
