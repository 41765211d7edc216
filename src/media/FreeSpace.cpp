#include "media/FreeSpace.h"

#include "media/ConverterTools.h"

#include <QFile>
#include <cerrno>
#include <cmath>
#include <sys/statvfs.h>

namespace clipora {

namespace {

constexpr std::int64_t BytesPerMegabyte = 1000000;
// The container, the index and the encoder's swings around its rate.
constexpr double Margin = 1.05;

}  // namespace

std::int64_t EstimatedOutputBytes(double durationSeconds, bool mp3)
{
    if (!(durationSeconds > 0))
        return 0;
    const std::int64_t bitsPerSecond = mp3 ? Mp3BitRate : PspVideoBitRate + PspAudioBitRate;
    return static_cast<std::int64_t>(std::ceil(durationSeconds * static_cast<double>(bitsPerSecond) / 8.0 * Margin));
}

std::int64_t MegabytesRoundedUp(std::int64_t bytes)
{
    if (bytes <= 0)
        return 0;
    return (bytes + BytesPerMegabyte - 1) / BytesPerMegabyte;
}

QString NotEnoughSpaceText(std::int64_t neededBytes, std::int64_t freeBytes)
{
    return QStringLiteral("Not enough free space in the output folder: about %1 MB needed, %2 MB free.")
        .arg(MegabytesRoundedUp(neededBytes))
        .arg(MegabytesRoundedUp(freeBytes));
}

std::optional<QString> SpaceRefusal(std::optional<double> durationSeconds, bool mp3,
                                    std::optional<std::int64_t> freeBytes)
{
    if (!durationSeconds || !freeBytes)
        return std::nullopt;
    const std::int64_t needed = EstimatedOutputBytes(*durationSeconds, mp3);
    if (needed <= *freeBytes)
        return std::nullopt;
    return NotEnoughSpaceText(needed, *freeBytes);
}

std::optional<QString> FileSizeRefusal(std::optional<double> durationSeconds, bool mp3, bool fat)
{
    if (!fat || !durationSeconds || EstimatedOutputBytes(*durationSeconds, mp3) <= FatLargestFile)
        return std::nullopt;
    return TooLargeForVolumeText;
}

std::optional<std::int64_t> FolderFreeBytes(const QString& folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    // Only the folder's own volume is asked.
    struct statvfs volume {};
    int result = 0;
    do {
        result = ::statvfs(QFile::encodeName(folder).constData(), &volume);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(volume.f_bavail) * static_cast<std::int64_t>(volume.f_frsize);
}

std::optional<QString> FreeSpaceRefusal(const QString& folder, std::optional<double> durationSeconds, bool mp3)
{
    if (!durationSeconds)
        return std::nullopt;
    return SpaceRefusal(durationSeconds, mp3, FolderFreeBytes(folder));
}

bool DiskFull(const QString& folder)
{
    const std::optional<std::int64_t> free = FolderFreeBytes(folder);
    return free && *free < DiskFullThreshold;
}

}  // namespace clipora
