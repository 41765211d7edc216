// The runs of the real tools that tests/data keeps: what FFmpeg and MEncoder printed, and what
// FFmpeg's prober answered. Header only: the folder is known to the test programs, not to the
// support libraries.
#pragma once

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace clipora::test {

// The bytes of the capture `name`. One that cannot be read adds a failure to the test and gives
// nothing.
inline std::string ReadCapture(const std::string& name)
{
    const std::string path = std::string(CLIPORA_TEST_DATA) + name;
    if (!std::ifstream(path)) {
        ADD_FAILURE() << "no capture " << path;
        return {};
    }
    return ReadAll(path);
}

}  // namespace clipora::test
