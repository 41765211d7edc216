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

}  // namespace clipora
