// The descriptors this process has open, to prove that a job leaves none behind.
#pragma once

#include <set>

namespace clipora::test {

// Their numbers, and how many; the one that reads the list counts too, the same every time.
std::set<int> OpenDescriptors();
int OpenDescriptorCount();

}  // namespace clipora::test
