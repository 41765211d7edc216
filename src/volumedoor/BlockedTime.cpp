#include "volumedoor/BlockedTime.h"

namespace clipora {

namespace {

bool BlockedThroughout(const ThreadSample& from, const ThreadSample& to)
{
    const bool blocked = !(from.Known && from.Runnable) && !(to.Known && to.Runnable);
    const bool stayedOff = !from.Known || !to.Known || from.Switches == to.Switches;
    return blocked && stayedOff;
}

}  // namespace

void BlockedTime::Look(Clock::time_point at, const ThreadSample& sample)
{
    if (Last && at <= Last->At)
        return;
    if (Last && BlockedThroughout(Last->Sample, sample))
        Sum += at - Last->At;
    Last = Seen{at, sample};
}

}  // namespace clipora
