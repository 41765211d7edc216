#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>

namespace clipora {

class FileSizeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The size in bytes of an existing file, opened for reading only and without ever blocking
// (a named pipe in its place must not stall the caller). Throws FileSizeError when the file
// cannot be opened or its size cannot be read.
std::int64_t FileSizeOf(const QString& path);

}  // namespace clipora
