#include "volumedoor/BlockedTime.h"

namespace clipora {

void BlockedTime::Look(Clock::time_point at, const ThreadSample& sample)
{
    if (Last && at <= Last->At)
        return;
    const bool blocked = !(sample.Known && sample.Runnable);
    if (Last && Last->Blocked && blocked)
        Sum += at - Last->At;
    Last = Seen{at, blocked};
}

}  // namespace clipora
