// Whether a failed conversion that drew subtitles failed because of them, from FFmpeg's lines after
// its last progress line.
#include "media/SubtitleFailure.h"

#include <gtest/gtest.h>

#include <vector>

namespace clipora {
namespace {

TEST(SubtitleFailureTest, OnlyLinesThatNameTheSubtitlesOrAFailureBeforeAnyProgressBlameThem)
{
    struct Case {
        const char* What;
        QStringList SinceProgress;
        bool SawProgress;
        bool Blamed;
    };
    const std::vector<Case> cases = {
        {"failed before its first progress line", {"Conversion failed!"}, false, true},
        {"the text filter could not open its file",
         {"[Parsed_subtitles_1 @ 0x55d0] Unable to open /v/film.srt", "Error reinitializing filters!"}, true, true},
        {"the filter could not be set up", {"Error initializing filter 'subtitles' with args 'filename=x'"}, true, true},
        {"libass itself", {"[libass] Error opening font: 'DejaVu Sans'"}, true, true},
        {"the overlay of picture subtitles", {"[Parsed_overlay_2 @ 0x5600] Failed to configure input pad"}, true, true},
        {"the subtitle stream", {"[matroska,webm @ 0x5] Read error at pos. 123 (0x7b) in stream 0:s:0 [0:s:0]"}, true,
         true},
        {"a full disk", {"av_interleaved_write_frame(): No space left on device",
                         "Error writing trailer of out.mp4: No space left on device", "Conversion failed!"},
         true, false},
        {"a broken source", {"[h264 @ 0x55] error while decoding MB 12 4", "Conversion failed!"}, true, false},
        {"killed after progress", {}, true, false},
        // "passes" and "class" hold the letters of libass's format's name, and are no sign of it.
        {"words that hold the letters of the format", {"Error: the class of passes failed"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(SubtitlesCausedFailure(c.SinceProgress, c.SawProgress), c.Blamed);
    }
}

}  // namespace
}  // namespace clipora
