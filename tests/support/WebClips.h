// What the page tests serve and fetch with: a short clip as today's sites serve it, and the
// system's yt-dlp.
#pragma once

#include <QString>

namespace clipora::test {

// Writes an H.264 and AAC MP4 of `seconds` at `size` ("320x180") with ffmpeg; a failure is added to
// the test and gives false.
bool MakeWebClip(const QString& path, const QString& size, int seconds);

// The folder of the yt-dlp on PATH (Debian's), or empty when there is none.
QString SystemYtDlpFolder();

inline constexpr const char* NoSystemYtDlp = "no yt-dlp on PATH: scripts/install-deps.sh installs Debian's";

}  // namespace clipora::test
