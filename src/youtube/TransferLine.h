#pragma once

#include <QString>
#include <cstdint>

namespace clipora {

// "Read bytes: <kb>kb ..." or "Read bytes: <kb>kb / <total kb>kb ..." when a length was announced.
QString TransferLine(std::int64_t workCount, std::uint64_t contentLength);

}  // namespace clipora
