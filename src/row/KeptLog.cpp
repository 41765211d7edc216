#include "row/KeptLog.h"

#include <algorithm>
#include <utility>

namespace clipora {

// A download's progress replaces its line hundreds of times: only where it stands is kept. Once a
// line of the job's own is kept, the log has a last line whatever came before.
void KeptLog::Keep(Step::Act what, const QString& line)
{
    const bool ownLine =
        std::any_of(Kept.begin(), Kept.end(), [](const Step& step) { return step.What == Step::Act::Append; });
    if (what == Step::Act::EnsureLastLine && ownLine)
        return;
    if (what == Step::Act::ReplaceLast && !Kept.empty() && Kept.back().What != Step::Act::EnsureLastLine &&
        Kept.back().What != Step::Act::ReportError) {
        Kept.back().Line = line;
        return;
    }
    Kept.push_back({what, line});
}

std::vector<KeptLog::Step> KeptLog::Take()
{
    return std::exchange(Kept, {});
}

}  // namespace clipora
