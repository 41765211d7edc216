#include "net/TransferLine.h"

namespace clipora {

namespace {

QString Numbers(std::int64_t workCount, std::uint64_t contentLength)
{
    // Signed division truncates toward zero, which is what the received count wants.
    QString line = QStringLiteral("Read bytes: ") + QString::number(workCount / 1024) + QStringLiteral("kb");
    if (contentLength > 0)
        line += QStringLiteral(" / ") + QString::number(contentLength / 1024) + QStringLiteral("kb");
    return line;
}

}  // namespace

QString TransferLine(std::int64_t workCount, std::uint64_t contentLength)
{
    return Numbers(workCount, contentLength) + QStringLiteral(" ...");
}

QString TransferLine(std::int64_t workCount, std::uint64_t contentLength, const QString& progress)
{
    // The share means nothing against a length nobody announced.
    if (contentLength == 0)
        return TransferLine(workCount, contentLength);
    return Numbers(workCount, contentLength) + progress + QStringLiteral(" ...");
}

}  // namespace clipora
