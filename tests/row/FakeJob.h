// A job for the row's tests: it takes the steps a job of a page takes (a download, which may run
// ahead of its turn, then a conversion and the job's end) as the test's script for its input says,
// asks its gate before each, and says what a job says of them. Its output is a file it writes into
// the folder it was given.
#pragma once

#include "jobs/Job.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace clipora::test {

struct FakeScript {
    // The page is a playlist with these entries.
    std::optional<PlaylistListing> Listing;
    // Its download fails.
    bool Fails = false;
    // Its conversion goes on only once the test releases it; its download, once the test releases
    // "download " and its input.
    bool Holds = false;
    bool HoldsDownload = false;
    // The title its output is named after; empty: the last part of its input.
    QString Title;
    // A box the job shows before its end.
    QString Box;
    // An error report made as it converts.
    QString ErrorReport;
};

// What every fake of a row shares with the test: the scripts, and what the jobs did.
struct FakeJobs {
    std::map<QString, FakeScript> Scripts;
    // The inputs whose downloads began and ended, in that order, and those that began to convert.
    QStringList Downloading;
    QStringList Downloaded;
    QStringList Converting;
    // Held conversions released by the test.
    std::set<QString> Released;
};

class FakeJob final : public Job {
    Q_OBJECT

public:
    explicit FakeJob(std::shared_ptr<FakeJobs> jobs) : Jobs(std::move(jobs)) {}

    bool Start(const JobRequest& request, StepGate gate = {}) override;
    void Recheck() override;
    bool Waiting() const override { return Active && Held; }
    void Discard() override;
    void Stop() override;
    void EndForShutdown() override;
    bool Running() const override { return Active; }
    const JobRequest& Request() const override { return Choice; }
    QString Title() const override;

    // A held conversion may go on: the test has released it.
    void Poke();

private:
    enum class Step { Download, DownloadEnd, Convert, Finish };
    JobStep StepOf(Step step) const;
    void Take(Step step);
    void Post(Step step);
    void End(JobOutcome outcome, const QString& output = QString());
    const FakeScript& Script() const;

    std::shared_ptr<FakeJobs> Jobs;
    JobRequest Choice;
    StepGate Gate;
    bool Active = false;
    bool Held = false;
    Step Next = Step::Download;
    // A step is posted and not taken yet.
    bool Posted = false;
    unsigned Serial = 0;
};

}  // namespace clipora::test
