// How many conversions a row runs at once: as many as the processors it may use, as far as the
// memory available holds them; one on a single processor, and never more than the user's limit.
// FFmpeg writing the PSP's small picture keeps barely more than one processor busy (x264 cannot
// spread so small a picture over many threads, and decoding waits on encoding), so a conversion per
// processor is what fills the machine.
#pragma once

#include "media/SourceProbe.h"

#include <cstdint>
#include <optional>

namespace clipora {

// The memory one conversion of `streams` takes, in bytes: FFmpeg's own, the encoder's look-ahead at
// the PSP's size and the frames the decoder and the scaler keep of the source's picture; a source of
// unknown size counts as one of 1920 x 1080.
std::int64_t ConversionMemory(const std::optional<SourceStreams>& streams);

// The part of the memory available that a row's conversions may take together; the rest is the
// desktop's.
inline constexpr double ConversionMemoryShare = 0.75;

// How many conversions run at once with `cores` processors and `memory` bytes available (nothing:
// not known), within `limit` (0: none set). At least one.
int ConversionsAtOnce(int cores, std::optional<std::int64_t> memory, int limit);

}  // namespace clipora
