/*
 * Reads the names in /proc/self/fd, which are the descriptor numbers, into a set; the count is
 * that set's size.
 */
#include "support/OpenDescriptors.h"

#include <filesystem>
#include <string>

namespace clipora::test {

std::set<int> OpenDescriptors()
{
    std::set<int> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        descriptors.insert(std::stoi(entry.path().filename().string()));
    return descriptors;
}

int OpenDescriptorCount()
{
    return static_cast<int>(OpenDescriptors().size());
}

}  // namespace clipora::test
