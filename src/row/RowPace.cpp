#include "row/RowPace.h"

#include "media/ConversionShare.h"

#include <algorithm>
#include <utility>

namespace clipora {

namespace {

// What the source of a converter's order holds: what decoding it takes.
std::optional<SourceStreams> StreamsOf(const StageOrder& order)
{
    if (const auto* video = std::get_if<PspVideoOrder>(&order))
        return video->Streams;
    if (const auto* audio = std::get_if<Mp3Order>(&order))
        return audio->Streams;
    return std::nullopt;
}

}  // namespace

RowPace::RowPace(int conversions, std::optional<std::int64_t> memory)
    : AtOnce(std::max(conversions, 1)), MemoryShare(memory)
{
}

void RowPace::Left(const Job* job)
{
    const auto found = Under.find(job);
    if (found == Under.end())
        return;
    // A place another job may wait for.
    if (found->second.Converting || found->second.Downloading)
        Freed = true;
    Under.erase(found);
}

void RowPace::Release()
{
    if (Boxes > 0 && --Boxes == 0)
        Freed = true;
}

bool RowPace::MayTake(const Job* job, const JobStep& step, bool turn)
{
    Left(job);
    if (Boxes > 0)
        return false;
    // Asking the user, and the end with its last lines, are the file's own turn.
    if (step.What != JobStep::Act::Run)
        return turn;
    const StageKind kind = KindOf(*step.Order);
    const StageKindFacts& facts = FactsOf(kind);
    Taking taking;
    // The picture after a video is the tail of its conversion.
    taking.Converting = facts.Converts || kind == StageKind::Picture;
    taking.Downloading = facts.Downloads;
    if (facts.Converts)
        taking.Memory = ConversionMemory(StreamsOf(*step.Order));
    if (!turn) {
        if (!facts.RunsAhead && !taking.Converting)
            return false;
        int converting = 0;
        int downloading = 0;
        std::int64_t memory = 0;
        for (const auto& [other, under] : Under) {
            converting += under.Converting ? 1 : 0;
            downloading += under.Downloading ? 1 : 0;
            memory += under.Memory;
        }
        if (taking.Downloading && downloading >= DownloadsAtOnce)
            return false;
        if (taking.Converting && converting >= AtOnce)
            return false;
        // One conversion always runs, whatever it takes.
        if (taking.Converting && MemoryShare && converting > 0 && memory + taking.Memory > *MemoryShare)
            return false;
    }
    Under[job] = taking;
    return true;
}

}  // namespace clipora
