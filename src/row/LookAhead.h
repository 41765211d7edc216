// The next file of a row, prepared while the one before it converts: the record asked first, and
// when the file is to be converted its job started ahead of its turn. That job runs only the steps
// that may run ahead (its download, the survey of its tools, its prober: StageKindFacts::RunsAhead),
// in its own folder, and waits before any other, its end included; what it writes is kept. When its
// turn comes it is handed over as it stands; a file no longer next is dropped without a trace.
#pragma once

#include "jobs/Job.h"
#include "row/KeptLog.h"
#include "row/RecordGate.h"
#include "row/RowFile.h"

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

    // The steps a job started ahead may take before its turn.
    static bool RunsAhead(const JobStep& step);

    // Prepares `file`, the row's file at `index`: its record is asked, and when it is to be
    // converted `job` (idle) starts ahead with the request `requestFor` makes.
    void Prepare(qsizetype index, const RowFile& file, Job& job, std::function<JobRequest()> requestFor);
    // Whether a file is prepared, and which.
    bool Busy() const { return Ahead.has_value(); }
    bool Prepared(qsizetype index) const { return Ahead && Ahead->Index == index; }
    // The prepared file's turn has come: `taken` gets it, now or once its record has answered, and
    // the look-ahead is free again.
    void Take(std::function<void(PreparedFile prepared)> taken);
    // What is prepared goes: its question, and its job with everything it ran and made.
    void Drop();

    // The log of the job working ahead; null for any other job.
    KeptLog* LogOf(const Job* job);

private:
    struct AheadFile {
        explicit AheadFile(qsizetype index) : Index(index) {}
        qsizetype Index;
        std::optional<FileStart> Decided;
        Job* Started = nullptr;
        KeptLog Log;
        VolumeTicket Question;
        // Its turn came before the record answered.
        std::function<void(PreparedFile)> Taken;
    };

    void Decided(const FileStart& start, Job& job, const std::function<JobRequest()>& requestFor);
    void Hand();

    const RecordGate& Gate;
    std::optional<AheadFile> Ahead;
};

}  // namespace clipora
