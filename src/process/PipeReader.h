// Reading converter output without ever waiting for it.
#pragma once

#include <QString>
#include <cstdint>

namespace clipora {

// Bytes waiting in the pipe's read end (FIONREAD); 0 for -1 or when the query fails.
std::uint32_t BytesWaiting(int fd);

struct PipeReadResult {
    QString Text;   // text of the last chunk read, up to its first NUL, or empty
    // The text of every chunk read, in order, each up to its first NUL: what was printed in one
    // block holds more than its last chunk, and the latest progress may lie in an earlier one.
    QString All;
    int Reads = 0;  // read calls issued
};

// Reads chunks of `chunkSize` bytes while the pipe reports bytes waiting and the last read
// filled its chunk. The text is decoded with the locale's encoding.
PipeReadResult ReadPipeChunks(int fd, std::uint32_t chunkSize);

}  // namespace clipora
