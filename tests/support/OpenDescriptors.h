// The descriptors this process has open, to prove that a job leaves none behind.
#pragma once

namespace clipora::test {

int OpenDescriptorCount();

}  // namespace clipora::test
