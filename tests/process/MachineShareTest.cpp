// What of the machine this program may use, as the kernel tells it.
#include "process/MachineShare.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace clipora {
namespace {

// The processors follow the process's own affinity, not the machine's count: a program pinned to
// one processor converts one file at a time.
TEST(MachineShareTest, TheProcessorsAreThoseThisProcessMayRunOn)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(UsableCores(), CPU_COUNT(&all));

    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(UsableCores(), 1);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(all), &all), 0);
}

TEST(MachineShareTest, TheMemoryAvailableIsTold)
{
    const std::optional<std::int64_t> memory = AvailableMemory();
    ASSERT_TRUE(memory);
    EXPECT_GT(*memory, 16LL << 20);
}

}  // namespace
}  // namespace clipora
