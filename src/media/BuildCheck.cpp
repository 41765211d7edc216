/*
 * Skips a file's first KiB, reads the next one as a single block and compares four of its bytes,
 * stopping at the first mismatch.
 */
#include "media/BuildCheck.h"

#include <QFile>

namespace clipora {

bool VerifyInstalledFile(const QString& path, const std::array<std::uint8_t, 4>& expected)
{
    constexpr qint64 BlockSize = 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(BlockSize))
        return false;
    const QByteArray block = file.read(BlockSize);
    // A file shorter than 2048 bytes ends here, so at(130) below stays within the block.
    if (block.size() != BlockSize)
        return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (static_cast<std::uint8_t>(block.at(100 + 10 * static_cast<qsizetype>(i))) != expected[i])
            return false;
    }
    return true;
}

}  // namespace clipora
