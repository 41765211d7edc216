// The prober's answer on arbitrary bytes (a file's own tags, languages and codec names reach it),
// then the choice of tracks over what it read, for every kind of option: nothing breaks, every
// track chosen is one the answer has, and the lines for the log are single lines.
#include "FuzzCheck.h"
#include "media/SourceProbe.h"
#include "media/TrackChoice.h"

#include <cmath>

namespace clipora {
namespace {

// Looks at single UTF-16 units, which is enough because every code refused here fits in one unit.
// An empty line passes, so a choice with nothing to report is accepted.
bool SingleLine(const QString& line)
{
    for (const QChar c : line) {
        const char16_t code = c.unicode();
        if (code == u'\n' || code == u'\r' || code == u'\v' || code == u'\f' || code == 0x85 || code == 0x2028 ||
            code == 0x2029 || code == 0)
            return false;
    }
    return true;
}

// Settles what CheckChoice later builds on: a track's Index is its place in the list of its own
// kind, counted from 0, so the third audio track must carry 2 whatever other streams the answer
// holds.
void CheckStreams(const SourceStreams& streams)
{
    FUZZ_CHECK(streams.Audio == !streams.AudioTracks.empty());
    for (std::size_t i = 0; i < streams.AudioTracks.size(); ++i) {
        FUZZ_CHECK(streams.AudioTracks[i].Index == static_cast<int>(i));
        FUZZ_CHECK(streams.AudioTracks[i].SampleRate >= 0);
    }
    for (std::size_t i = 0; i < streams.Subtitles.size(); ++i) {
        FUZZ_CHECK(streams.Subtitles[i].Index == static_cast<int>(i));
        // An empty File marks a track inside the source itself; CheckChoice tells such tracks from
        // sidecars by it.
        FUZZ_CHECK(streams.Subtitles[i].File.isEmpty());
    }
    FUZZ_CHECK(streams.CoverIndex >= 0);
    // An unknown length is left unset; zero, a negative number, NaN or infinity must not stand in
    // for it.
    if (streams.Seconds)
        FUZZ_CHECK(std::isfinite(*streams.Seconds) && *streams.Seconds > 0);
    // A source that names other files was not opened: nothing of it is known.
    if (streams.NamesOtherFiles) {
        // Comparing with a fresh value that has only this flag set catches any track, length or
        // cover left filled in.
        SourceStreams refused;
        refused.NamesOtherFiles = true;
        FUZZ_CHECK(streams == refused);
    }
}

void CheckChoice(const SourceStreams& streams, const std::vector<SubtitleTrack>& sidecars, const TrackChoice& choice,
                 bool audioOnly)
{
    const TrackSelection& selection = choice.Selection;
    if (selection.Audio) {
        // The range must hold before the next line uses the number as a subscript: -1 cast to
        // size_t would read far outside the list.
        FUZZ_CHECK(*selection.Audio >= 0 && *selection.Audio < static_cast<int>(streams.AudioTracks.size()));
        FUZZ_CHECK(streams.AudioTracks[static_cast<std::size_t>(*selection.Audio)].Index == *selection.Audio);
    }
    if (selection.Cover)
        FUZZ_CHECK(audioOnly && streams.CoverArt && *selection.Cover == streams.CoverIndex);
    if (selection.Subtitle) {
        FUZZ_CHECK(!audioOnly);
        const SubtitleTrack& chosen = *selection.Subtitle;
        // The whole track is compared, not just its Index, since a sidecar and an embedded track
        // can both have Index 0.
        bool known = false;
        for (const SubtitleTrack& track : sidecars)
            known = known || track == chosen;
        for (const SubtitleTrack& track : streams.Subtitles)
            known = known || track == chosen;
        FUZZ_CHECK(known);
        // Index is bounded by the source's list only when File is empty; a sidecar is found by its
        // path.
        FUZZ_CHECK(!chosen.File.isEmpty() || chosen.Index < static_cast<int>(streams.Subtitles.size()));
        FUZZ_CHECK(DrawingOf(chosen.Codec) != SubtitleDrawing::None);
    }
    FUZZ_CHECK(selection.SampleRate >= 0);
    FUZZ_CHECK(SingleLine(choice.Line));
    FUZZ_CHECK(SingleLine(choice.UndrawableLine));
}

}  // namespace
}  // namespace clipora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace clipora;
    // Input the parser rejects ends the run here as a pass, since there are no tracks to choose
    // from.
    const std::optional<SourceStreams> streams = ParseProbeOutput(fuzz::Bytes(data, size));
    if (!streams)
        return 0;
    CheckStreams(*streams);

    const std::vector<std::vector<SubtitleTrack>> besides = {
        {}, {SubtitleTrack{0, QStringLiteral("/v/film.en.srt"), QStringLiteral("subrip"), QStringLiteral("en"), true, false}}};
    // Three sound languages, three subtitle modes, with and without a sidecar, with and without
    // video: 3 * 3 * 2 * 2 = 36 choices for each parsed answer.
    for (const QString& sound : {QString(), QStringLiteral("ja"), QStringLiteral("eng")}) {
        for (const SubtitleMode mode : {SubtitleMode::Foreign, SubtitleMode::Always, SubtitleMode::Never}) {
            MediaOptions options;
            options.Sound = sound;
            options.Subtitles = mode;
            options.SubtitleLanguage = mode == SubtitleMode::Always ? QStringLiteral("fr") : QString();
            for (const std::vector<SubtitleTrack>& sidecars : besides) {
                for (const bool audioOnly : {false, true}) {
                    const TrackChoice choice =
                        ChooseTracks(*streams, sidecars, options, QStringLiteral("en"), QStringLiteral("de"), audioOnly);
                    CheckChoice(*streams, sidecars, choice, audioOnly);
                }
            }
        }
    }
    return 0;
}
