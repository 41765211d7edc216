// How many conversions a row runs at once, and what one takes.
#include "media/ConversionShare.h"

#include <gtest/gtest.h>

namespace clipora {
namespace {

SourceStreams Picture(int width, int height)
{
    SourceStreams streams;
    streams.Video = true;
    streams.Width = width;
    streams.Height = height;
    return streams;
}

TEST(ConversionShareTest, AConversionTakesMoreOfALargerPictureAndAnUnknownOneCountsAsFullHd)
{
    EXPECT_LT(ConversionMemory(Picture(640, 360)), ConversionMemory(Picture(1280, 720)));
    EXPECT_LT(ConversionMemory(Picture(1280, 720)), ConversionMemory(Picture(3840, 2160)));
    EXPECT_EQ(ConversionMemory(std::nullopt), ConversionMemory(Picture(1920, 1080)));
    EXPECT_EQ(ConversionMemory(Picture(0, 0)), ConversionMemory(Picture(1920, 1080)));
}

TEST(ConversionShareTest, AsManyAsTheProcessorsAsFarAsTheMemoryHoldsThemWithinTheLimit)
{
    const std::int64_t one = ConversionMemory(std::nullopt);
    const auto memoryFor = [one](int conversions) {
        return static_cast<std::int64_t>(static_cast<double>(one * conversions) / ConversionMemoryShare) + 1;
    };
    struct Case {
        const char* What;
        int Cores;
        std::optional<std::int64_t> Memory;
        int Limit;
        int AtOnce;
    };
    const std::vector<Case> cases = {
        {"one processor", 1, std::nullopt, 0, 1},
        {"four processors", 4, std::nullopt, 0, 4},
        {"memory for three of them", 4, memoryFor(3), 0, 3},
        {"memory for none still converts one", 8, one / 4, 0, 1},
        {"the user's limit", 8, memoryFor(8), 2, 2},
        {"a limit above what the machine takes", 2, std::nullopt, 6, 2},
        {"no processor told", 0, std::nullopt, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ConversionsAtOnce(c.Cores, c.Memory, c.Limit), c.AtOnce);
    }
}

}  // namespace
}  // namespace clipora
