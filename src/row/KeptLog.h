// The log of a job of a row that works ahead of its turn: what it writes is kept, not told, and
// told when its turn comes as it stands then (a download's progress line as it ended, not each of
// its hundreds of steps), with the error reports it made meanwhile.
#pragma once

#include <QString>
#include <vector>

namespace clipora {

class KeptLog {
public:
    // One of the log's operations, as the job wrote it.
    struct Step {
        enum class Act { Append, ReplaceLast, EnsureLastLine, ReportError } What;
        QString Line;
        bool operator==(const Step&) const = default;
    };

    void Append(const QString& line) { Keep(Step::Act::Append, line); }
    void ReplaceLast(const QString& line) { Keep(Step::Act::ReplaceLast, line); }
    void EnsureLastLine() { Keep(Step::Act::EnsureLastLine, QString()); }
    // An error report to show once the job's turn has come; it is no line of the log.
    void ReportError(const QString& text) { Kept.push_back({Step::Act::ReportError, text}); }

    // What was kept, in the order it was written; the log is empty afterwards.
    std::vector<Step> Take();

private:
    void Keep(Step::Act what, const QString& line);

    // The last line's replacements folded into the line they replace.
    std::vector<Step> Kept;
};

}  // namespace clipora
