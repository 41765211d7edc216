#include "stages/StageKind.h"

#include <array>

namespace clipora {

namespace {

// The user's answer to the offer of current tools is a box: it never runs ahead.
constexpr std::array<StageKindFacts, 11> Table = {{
    // kind                     name              ahead  converts output
    {StageKind::PageFetch,      "PageFetch",      true,  false,   false},
    {StageKind::StreamDownload, "StreamDownload", true,  false,   false},
    {StageKind::ToolSurvey,     "ToolSurvey",     true,  false,   false},
    {StageKind::ToolQuestion,   "ToolQuestion",   false, false,   false},
    {StageKind::ToolFetch,      "ToolFetch",      false, false,   false},
    {StageKind::YtDlp,          "YtDlp",          true,  false,   false},
    {StageKind::Probe,          "Probe",          true,  false,   false},
    {StageKind::Mencoder,       "Mencoder",       false, true,    false},
    {StageKind::PspVideo,       "PspVideo",       false, true,    true},
    {StageKind::Mp3Audio,       "Mp3Audio",       false, true,    true},
    {StageKind::Picture,        "Picture",        false, false,   true},
}};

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
    return Table[static_cast<std::size_t>(kind)];
}

}  // namespace clipora
