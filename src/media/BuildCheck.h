#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace clipora {

// Whether the file's bytes at offsets 1124, 1134, 1144 and 1154 (offsets 100 to 130 of its
// second KiB) are the expected ones. Opened for reading only: system-wide tools are not the
// user's to write. Never fails: every error gives false.
bool VerifyInstalledFile(const QString& path, const std::array<std::uint8_t, 4>& expected);

}  // namespace clipora
