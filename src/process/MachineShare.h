// What of the machine this program may use: the processors it may run on and the memory the
// system has available now, as the kernel tells them.
#pragma once

#include <cstdint>
#include <optional>

namespace clipora {

// The processors this process may run on (sched_getaffinity), at least 1.
int UsableCores();

// The memory the system can give new work without swapping (MemAvailable of /proc/meminfo), in
// bytes; nothing when it cannot be told.
std::optional<std::int64_t> AvailableMemory();

}  // namespace clipora
