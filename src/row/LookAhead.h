// The files of a row prepared while the one whose turn it is converts: for each, the record asked
// first, and when it is to be converted its job started ahead of its turn, its log kept. What such
// a job may do before its turn its gate says (RowPace): its download, its prober, and its conversion
// in a place of its own, never its end or a box. When a file's turn comes it is handed over as it
// stands; files no longer next are dropped without a trace.
#pragma once

#include "jobs/Job.h"
#include "row/KeptLog.h"
#include "row/RecordGate.h"
#include "row/RowFile.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace clipora {

// What a file prepared ahead is when its turn comes.
struct PreparedFile {
    FileStart Start;
    // The job started ahead for it, still waiting for its turn; null when none was started (the
    // file is found converted, or its record does not answer).
    Job* Started = nullptr;
    // What that job wrote meanwhile.
    std::vector<KeptLog::Step> Kept;
};

class LookAhead {
public:
    explicit LookAhead(const RecordGate& gate) : Gate(gate) {}
    ~LookAhead() { Drop(); }
    LookAhead(const LookAhead&) = delete;
    LookAhead& operator=(const LookAhead&) = delete;

    // Prepares `file`, the row's file at `index` (after every file prepared so far): its record is
    // asked, and when it is to be converted `job` (idle, and the look-ahead's from now) starts ahead
    // with the request `requestFor` makes and `stepGate`; when it is not, `job` is given back and
    // `noJob` runs.
    void Prepare(qsizetype index, const RowFile& file, Job& job, std::function<JobRequest()> requestFor,
                 StepGate stepGate, std::function<void()> noJob);
    // How many files are prepared, whether the one at `index` is, and the index after the last.
    qsizetype Count() const { return static_cast<qsizetype>(Ahead.size()); }
    bool Prepared(qsizetype index) const;
    // The jobs started ahead, in the row's order.
    std::vector<Job*> Jobs() const;
    // Whether `job` is one of the look-ahead's, started or still to start.
    bool Holds(const Job* job) const;
    // The turn of the file at `index`, the first prepared: `taken` gets it, now or once its record
    // has answered, and it is prepared no more.
    void Take(qsizetype index, std::function<void(PreparedFile prepared)> taken);
    // What is prepared goes: the questions, and the jobs with everything they ran and made.
    void Drop();

    // The log of a job working ahead; null for any other job.
    KeptLog* LogOf(const Job* job);

private:
    struct AheadFile {
        explicit AheadFile(qsizetype index) : Index(index) {}
        qsizetype Index;
        std::optional<FileStart> Decided;
        Job* Assigned = nullptr;
        Job* Started = nullptr;
        KeptLog Log;
        VolumeTicket Question;
        // Its turn came before the record answered.
        std::function<void(PreparedFile)> Taken;
    };

    AheadFile* Find(qsizetype index);
    void Decided(qsizetype index, const FileStart& start, const std::function<JobRequest()>& requestFor,
                 const StepGate& stepGate, const std::function<void()>& noJob);
    void Hand(qsizetype index);

    const RecordGate& Gate;
    std::deque<AheadFile> Ahead;
};

}  // namespace clipora
