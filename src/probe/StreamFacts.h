// What libavformat finds in one source, written as the very JSON FFmpeg's own prober prints for
// the job's prober command (media/SourceProbe.h), so one reader takes either.
#pragma once

#include <QByteArray>

namespace clipora {

// One line of compact JSON without its newline: the source's streams and duration, or an object
// without a list of streams ({"error": ...}) when the file cannot be opened or read. Only the
// readers of `formats` (a list as libavformat's format_whitelist takes it) may open it; one that is
// not on it is refused as FFmpeg's prober refuses it, its name told (media/SourceProbe.h). A list
// of the "-" form ("-hls,dash,...") names the readers refused, every other one may open it; the
// reader that did is told too.
QByteArray StreamFactsLine(const QByteArray& path, const QByteArray& formats);

}  // namespace clipora
