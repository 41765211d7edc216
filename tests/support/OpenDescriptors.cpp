/*
 * Reads the numbers afresh from the entry names in /proc/self/fd on each call; the count is the
 * size of that set.
 */
#include "support/OpenDescriptors.h"

#include <cstdlib>
#include <dirent.h>

namespace clipora::test {

std::set<int> OpenDescriptors()
{
    std::set<int> open;
    DIR* listing = ::opendir("/proc/self/fd");
    // A failed opendir looks the same as no open descriptors.
    if (!listing)
        return open;
    const int own = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        // "." and ".." would pass through atoi as 0, a false descriptor 0.
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own)
            open.insert(fd);
    }
    ::closedir(listing);
    return open;
}

int OpenDescriptorCount()
{
    return static_cast<int>(OpenDescriptors().size());
}

}  // namespace clipora::test
