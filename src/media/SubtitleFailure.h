// Whether a PSP conversion that drew subtitles failed because of them, from what FFmpeg printed
// last: only then is it worth converting the video again without them. Any other failure (a full
// disk, a broken source) would only fail again, after as long.
#pragma once

#include <QStringList>

namespace clipora {

// `sinceProgress`: the lines FFmpeg printed after its last progress line (its banner and stream
// mapping, which name the subtitle filter of every such job, come before the first). `sawProgress`:
// it printed a progress line before it failed. A failure before the first progress line is the
// filter graph's, which draws the subtitles; after it, only lines that name the subtitle filter,
// the overlay of picture subtitles or a subtitle stream count.
bool SubtitlesCausedFailure(const QStringList& sinceProgress, bool sawProgress);

}  // namespace clipora
