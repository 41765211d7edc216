#pragma once

#include <QString>
#include <cstdint>

namespace clipora {

// "Read bytes: <kb>kb ..." or "Read bytes: <kb>kb / <total kb>kb ..." when a length was announced.
QString TransferLine(std::int64_t workCount, std::uint64_t contentLength);

// The same line with `progress` (the share done and the time left, as " (25%, 0:12 left)") after
// the numbers when a length was announced: "Read bytes: 512kb / 2048kb (25%, 0:12 left) ...".
// Without a length the line is the one above and `progress` is not shown.
QString TransferLine(std::int64_t workCount, std::uint64_t contentLength, const QString& progress);

}  // namespace clipora
