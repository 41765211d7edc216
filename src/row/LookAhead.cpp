#include "row/LookAhead.h"

#include <utility>

namespace clipora {

bool LookAhead::RunsAhead(const JobStep& step)
{
    return step.What == JobStep::Act::Run && FactsOf(KindOf(*step.Order)).RunsAhead;
}

void LookAhead::Prepare(qsizetype index, const RowFile& file, Job& job, std::function<JobRequest()> requestFor)
{
    if (Ahead)
        return;
    Ahead.emplace(index);
    Gate.Decide(file, Ahead->Question, [this, &job, requestFor = std::move(requestFor)](const FileStart& start) {
        Decided(start, job, requestFor);
    });
}

void LookAhead::Decided(const FileStart& start, Job& job, const std::function<JobRequest()>& requestFor)
{
    Ahead->Decided = start;
    if (start.What == FileStart::Act::Convert) {
        // Its log is kept from its first line on, which its start may already write.
        Ahead->Started = &job;
        if (!job.Start(requestFor(), &LookAhead::RunsAhead))
            Ahead->Started = nullptr;
    }
    if (Ahead->Taken)
        Hand();
}

void LookAhead::Take(std::function<void(PreparedFile prepared)> taken)
{
    if (!Ahead)
        return;
    Ahead->Taken = std::move(taken);
    if (Ahead->Decided)
        Hand();
}

// The look-ahead is free before the file is handed on: its receiver may prepare the next one.
void LookAhead::Hand()
{
    PreparedFile prepared{*Ahead->Decided, Ahead->Started, Ahead->Log.Take()};
    const std::function<void(PreparedFile)> taken = std::move(Ahead->Taken);
    Ahead.reset();
    taken(std::move(prepared));
}

void LookAhead::Drop()
{
    if (!Ahead)
        return;
    if (Ahead->Started)
        Ahead->Started->Discard();
    Ahead.reset();
}

KeptLog* LookAhead::LogOf(const Job* job)
{
    return Ahead && Ahead->Started && Ahead->Started == job ? &Ahead->Log : nullptr;
}

}  // namespace clipora
