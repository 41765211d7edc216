#include "stages/JobLog.h"

#include <algorithm>
#include <utility>

namespace clipora {

void JobLog::Append(const QString& line)
{
    Last = line;
    AnyWritten = true;
    if (Keeping)
        KeepStep(KeptStep::Act::Append, line);
    else
        emit Appended(line);
}

void JobLog::ReplaceLast(const QString& line)
{
    Last = line;
    AnyWritten = true;
    if (Keeping)
        KeepStep(KeptStep::Act::ReplaceLast, line);
    else
        emit LastReplaced(line);
}

void JobLog::EnsureLastLine()
{
    if (Keeping)
        KeepStep(KeptStep::Act::EnsureLastLine, QString());
    else
        emit LineEnsured();
}

// A download's progress replaces its line hundreds of times: only where it stands is kept. Once a
// line of the job's own is kept, the log has a last line whatever came before.
void JobLog::KeepStep(KeptStep::Act what, const QString& line)
{
    const bool ownLine = std::any_of(Kept.begin(), Kept.end(),
                                     [](const KeptStep& step) { return step.What == KeptStep::Act::Append; });
    if (what == KeptStep::Act::EnsureLastLine && ownLine)
        return;
    if (what == KeptStep::Act::ReplaceLast && !Kept.empty() && Kept.back().What != KeptStep::Act::EnsureLastLine) {
        Kept.back().Line = line;
        return;
    }
    Kept.push_back({what, line});
}

void JobLog::Keep()
{
    Keeping = true;
}

void JobLog::Tell()
{
    Keeping = false;
    for (const KeptStep& step : std::exchange(Kept, {})) {
        switch (step.What) {
        case KeptStep::Act::Append: emit Appended(step.Line); break;
        case KeptStep::Act::ReplaceLast: emit LastReplaced(step.Line); break;
        case KeptStep::Act::EnsureLastLine: emit LineEnsured(); break;
        }
    }
}

void JobLog::TellAboveLast(const QString& line)
{
    const QString last = Last;
    ReplaceLast(line);
    Append(last);
}

void JobLog::ShowProgress(int percent)
{
    if (!Keeping)
        emit ProgressShown(percent);
}

void JobLog::ReleaseBlankLine()
{
    if (std::exchange(BlankHeld, false))
        Append(QString());
}

void JobLog::Restart()
{
    Last.clear();
    AnyWritten = false;
    BlankHeld = false;
    Keeping = false;
    Kept.clear();
}

}  // namespace clipora
