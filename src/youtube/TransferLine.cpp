#include "youtube/TransferLine.h"

namespace clipora {

QString TransferLine(std::int64_t workCount, std::uint64_t contentLength)
{
    // Signed division truncates toward zero, which is what the received count wants.
    QString line = QStringLiteral("Read bytes: ") + QString::number(workCount / 1024) + QStringLiteral("kb");
    if (contentLength > 0)
        line += QStringLiteral(" / ") + QString::number(contentLength / 1024) + QStringLiteral("kb");
    return line + QStringLiteral(" ...");
}

}  // namespace clipora
