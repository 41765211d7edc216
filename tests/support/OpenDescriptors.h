// The descriptors this process has open, to prove that the code under test leaves none behind.
#pragma once

#include <set>

namespace clipora::test {

// Their numbers, and how many. The one that reads the list is not among them: it is the listing's,
// not the code's, and as it takes the lowest free number it would stand in for a descriptor the
// code closed, or pass for one the code opened.
std::set<int> OpenDescriptors();
int OpenDescriptorCount();

}  // namespace clipora::test
