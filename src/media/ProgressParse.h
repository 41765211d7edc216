// Progress values picked out of converter output, as pure functions of one chunk of text.
#pragma once

#include <QString>
#include <optional>

namespace clipora {

// The chunk with the first occurrence of each of MEncoder's banner and two notices removed.
QString RemoveConverterNoise(const QString& text);

// MEncoder: from the blank after "f (" to the ")" of the following "%) ", trimmed: "(42%)".
std::optional<QString> FlashProgressValue(const QString& text);

// FFmpeg: the text between "size=" and the following "time=", ASCII-lower-cased and trimmed.
std::optional<QString> SizeProgressValue(const QString& text);

// FFmpeg: the last complete "time=" field of the chunk (HH:MM:SS or HH:MM:SS.xx) in seconds.
// Nothing when that field is negative (FFmpeg's first report before any timestamp) or "N/A", or
// when the chunk holds no complete field; a field cut by the chunk's end does not count.
std::optional<double> LastTimeSeconds(const QString& text);

}  // namespace clipora
