/*
 * Starts a row's later files early and holds each until the row reaches it. An entry goes from
 * Prepare through the gate's answer in Decided to Hand, which needs both that answer and the
 * receiver given to Take, so whichever comes second calls it. Decided looks its entry up by index
 * again, since the entry may be gone by the time the gate answers.
 */
#include "row/LookAhead.h"

#include <algorithm>
#include <utility>

namespace clipora {

LookAhead::AheadFile* LookAhead::Find(qsizetype index)
{
    const auto found = std::find_if(Ahead.begin(), Ahead.end(), [index](const AheadFile& file) { return file.Index == index; });
    return found == Ahead.end() ? nullptr : &*found;
}

bool LookAhead::Prepared(qsizetype index) const
{
    return std::any_of(Ahead.begin(), Ahead.end(), [index](const AheadFile& file) { return file.Index == index; });
}

std::vector<Job*> LookAhead::Jobs() const
{
    std::vector<Job*> jobs;
    for (const AheadFile& file : Ahead) {
        if (file.Started)
            jobs.push_back(file.Started);
    }
    return jobs;
}

bool LookAhead::Holds(const Job* job) const
{
    return std::any_of(Ahead.begin(), Ahead.end(), [job](const AheadFile& file) { return file.Assigned == job; });
}

void LookAhead::Prepare(qsizetype index, const RowFile& file, Job& job, std::function<JobRequest()> requestFor,
                        StepGate stepGate, std::function<void()> noJob)
{
    // A repeated call changes nothing, and the job passed with it stays the caller's.
    if (Prepared(index))
        return;
    // The entry and its job must be in place before the gate is asked: Decide can answer from
    // within the call, and Decided then looks for them.
    Ahead.emplace_back(index);
    Ahead.back().Assigned = &job;
    Gate.Decide(file, Ahead.back().Question,
                [this, index, requestFor = std::move(requestFor), stepGate = std::move(stepGate),
                 noJob = std::move(noJob)](const FileStart& start) {
                    Decided(index, start, requestFor, stepGate, noJob);
                });
}

void LookAhead::Decided(qsizetype index, const FileStart& start, const std::function<JobRequest()>& requestFor,
                        const StepGate& stepGate, const std::function<void()>& noJob)
{
    AheadFile* file = Find(index);
    if (!file)
        return;
    file->Decided = start;
    if (start.What == FileStart::Act::Convert) {
        // Its log is kept from its first line on, which its start may already write.
        file->Started = file->Assigned;
        // A job that does not start leaves Convert as the decision but Started null, so a receiver
        // has to look at both.
        if (!file->Started->Start(requestFor(), stepGate))
            file->Started = nullptr;
    }
    if (!file->Started)
        file->Assigned = nullptr;
    // Read before Hand, which erases the entry that `file` points to. With a receiver waiting
    // noJob is not run, as the null Started already tells it.
    const bool withoutJob = !file->Started;
    if (file->Taken)
        Hand(index);
    else if (withoutJob && noJob)
        noJob();
}

void LookAhead::Take(qsizetype index, std::function<void(PreparedFile prepared)> taken)
{
    // For an index that was not prepared `taken` is never called.
    AheadFile* file = Find(index);
    if (!file)
        return;
    file->Taken = std::move(taken);
    if (file->Decided)
        Hand(index);
}

// The file is prepared no more before it is handed on: its receiver may prepare the next ones.
void LookAhead::Hand(qsizetype index)
{
    const auto found = std::find_if(Ahead.begin(), Ahead.end(), [index](const AheadFile& file) { return file.Index == index; });
    PreparedFile prepared{*found->Decided, found->Started, found->Log.Take()};
    // Moved out first, because erasing the entry destroys the function stored in it.
    const std::function<void(PreparedFile)> taken = std::move(found->Taken);
    Ahead.erase(found);
    taken(std::move(prepared));
}

void LookAhead::Drop()
{
    // The list is emptied before the first Discard, so whatever a discarded job sets off finds no
    // entry and no log here.
    for (AheadFile& file : std::exchange(Ahead, {})) {
        if (file.Started)
            file.Started->Discard();
    }
}

KeptLog* LookAhead::LogOf(const Job* job)
{
    for (AheadFile& file : Ahead) {
        if (file.Started && file.Started == job)
            return &file.Log;
    }
    return nullptr;
}

}  // namespace clipora
