/*
 * Keeps the facts of the stage kinds in one constant table and finds a row by using the kind's
 * value as its index. That works only while the rows follow the enum's order, which is checked
 * when the program is built.
 */
#include "stages/StageKind.h"

#include <array>

namespace clipora {

namespace {

// The user's answer to the offer of current tools is a box: it never runs ahead.
constexpr std::array<StageKindFacts, 11> Table = {{
    // kind                     name              ahead  converts output downloads
    {StageKind::PageFetch,      "PageFetch",      true,  false,   false, true},
    {StageKind::StreamDownload, "StreamDownload", true,  false,   false, true},
    {StageKind::ToolSurvey,     "ToolSurvey",     true,  false,   false, false},
    {StageKind::ToolQuestion,   "ToolQuestion",   false, false,   false, false},
    {StageKind::ToolFetch,      "ToolFetch",      false, false,   false, true},
    {StageKind::YtDlp,          "YtDlp",          true,  false,   false, true},
    {StageKind::Probe,          "Probe",          true,  false,   false, false},
    {StageKind::Mencoder,       "Mencoder",       false, true,    false, false},
    {StageKind::PspVideo,       "PspVideo",       false, true,    true,  false},
    {StageKind::Mp3Audio,       "Mp3Audio",       false, true,    true,  false},
    {StageKind::Picture,        "Picture",        false, false,   true,  false},
}};

// Probe has the value 6 and must be row 6; if it changed places with Mencoder, row 6 would hold 7
// and the build would stop. A new kind needs its row at the same position and the array's size
// raised.
constexpr bool InKindOrder()
{
    for (std::size_t at = 0; at < Table.size(); ++at) {
        if (static_cast<std::size_t>(Table[at].Kind) != at)
            return false;
    }
    return true;
}
static_assert(InKindOrder(), "one row per kind, in the kinds' order");

}  // namespace

const StageKindFacts& FactsOf(StageKind kind)
{
    // The table lasts as long as the program, so the reference stays valid.
    return Table[static_cast<std::size_t>(kind)];
}

}  // namespace clipora
