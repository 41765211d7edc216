#include "media/ConversionShare.h"

#include <algorithm>

namespace clipora {

namespace {

// FFmpeg with its libraries, x264's look-ahead and buffers at 480 x 272, and the sound.
constexpr std::int64_t ConverterBase = 160LL << 20;
// Frames of the source's picture the decoder, its threads and the scaler keep, at 12 bits a pixel.
constexpr std::int64_t SourceFramesKept = 32;

}  // namespace

std::int64_t ConversionMemory(const std::optional<SourceStreams>& streams)
{
    const std::int64_t width = streams && streams->Width > 0 ? streams->Width : 1920;
    const std::int64_t height = streams && streams->Height > 0 ? streams->Height : 1080;
    return ConverterBase + width * height * 3 / 2 * SourceFramesKept;
}

int ConversionsAtOnce(int cores, std::optional<std::int64_t> memory, int limit)
{
    int count = std::max(cores, 1);
    if (memory) {
        const auto held = static_cast<std::int64_t>(static_cast<double>(*memory) * ConversionMemoryShare) /
                          ConversionMemory(std::nullopt);
        count = static_cast<int>(std::min<std::int64_t>(count, std::max<std::int64_t>(held, 1)));
    }
    if (limit > 0)
        count = std::min(count, limit);
    return std::max(count, 1);
}

}  // namespace clipora
