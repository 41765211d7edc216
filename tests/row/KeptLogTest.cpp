// A job that works ahead of its turn has its log lines kept: told in its turn, they leave the
// window's log as the same lines told as they came would have, however often a progress line was
// replaced.
#include "row/KeptLog.h"
#include "stages/JobLog.h"
#include "support/WindowLog.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

// What was kept, told to the window's log in its turn.
void Tell(test::WindowLog& window, const std::vector<KeptLog::Step>& steps)
{
    for (const KeptLog::Step& step : steps) {
        switch (step.What) {
        case KeptLog::Step::Act::Append: window.Append(step.Line); break;
        case KeptLog::Step::Act::ReplaceLast: window.ReplaceLast(step.Line); break;
        case KeptLog::Step::Act::EnsureLastLine: window.EnsureLine(); break;
        case KeptLog::Step::Act::ReportError: break;
        }
    }
}

using Writes = std::function<void(JobLog&)>;

struct KeptCase {
    const char* What;
    QStringList Before;   // the window's log when the job begins
    Writes Write;
};

TEST(KeptLogTest, LinesKeptAndToldInTheirTurnLeaveTheLogAsLinesToldAsTheyCame)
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
        test::WindowLog told;
        told.Lines = c.Before;
        told.Hear(&live, &JobLog::Appended, &JobLog::LastReplaced, &JobLog::LineEnsured);
        c.Write(live);

        JobLog ahead;
        KeptLog kept;
        QObject::connect(&ahead, &JobLog::Appended, [&kept](const QString& line) { kept.Append(line); });
        QObject::connect(&ahead, &JobLog::LastReplaced, [&kept](const QString& line) { kept.ReplaceLast(line); });
        QObject::connect(&ahead, &JobLog::LineEnsured, [&kept] { kept.EnsureLastLine(); });
        c.Write(ahead);
        const std::vector<KeptLog::Step> steps = kept.Take();
        EXPECT_LT(steps.size(), 5u) << "the progress steps were not folded";
        test::WindowLog window;
        window.Lines = c.Before;
        Tell(window, steps);
        EXPECT_EQ(window.Lines, told.Lines);
        EXPECT_TRUE(kept.Take().empty()) << "what was told was kept still";
    }
}

}  // namespace
}  // namespace clipora
