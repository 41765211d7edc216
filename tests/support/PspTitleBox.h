// The title in a PSP video as the handheld's video list reads it: FFmpeg's PSP muxer writes it
// into Sony's metadata box (a "uuid" box of kind USMT in "moov", holding an "MTDT" list whose
// entry of type 1 is the title in UTF-16BE). ffprobe 5.1 does not read that box, so the tests do.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace clipora::test {

// The title in the MP4 bytes `file`; nothing when the file holds no such box or entry.
std::optional<QString> PspTitleIn(const QByteArray& file);

// The same for the file at `path`.
std::optional<QString> PspTitleOf(const QString& path);

}  // namespace clipora::test
