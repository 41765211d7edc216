// Room in the output folder: what a job's output will take, whether the folder's volume has it,
// and whether a converter that failed did so because that volume filled up.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace clipora {

// The bytes an output of `durationSeconds` will take: the bit rates of the PSP form (video and
// sound) or of the audio form over that length, and 5 % more for the container and the encoder's
// swings around its rate.
std::int64_t EstimatedOutputBytes(double durationSeconds, bool mp3);

// Sizes in the refusal are in MB of 1,000,000 bytes (as the file manager and a stick's packaging
// count them), rounded up.
std::int64_t MegabytesRoundedUp(std::int64_t bytes);

// "Not enough free space in the output folder: about 120 MB needed, 80 MB free."
QString NotEnoughSpaceText(std::int64_t neededBytes, std::int64_t freeBytes);

// The refusal for an output of `durationSeconds` when `freeBytes` are free; nothing when it fits,
// when the length is unknown (nothing is estimated then) or when the free space is unknown.
std::optional<QString> SpaceRefusal(std::optional<double> durationSeconds, bool mp3,
                                    std::optional<std::int64_t> freeBytes);

// FAT32's largest file: 4 GiB less one byte.
inline constexpr std::int64_t FatLargestFile = (std::int64_t(1) << 32) - 1;
inline const QString TooLargeForVolumeText =
    QStringLiteral("The video would be larger than a file on this volume can be (4 GB).");

// The refusal for an output of `durationSeconds` on a FAT volume (`fat`) whose estimate passes its
// largest file; nothing otherwise, or when the length is unknown.
std::optional<QString> FileSizeRefusal(std::optional<double> durationSeconds, bool mp3, bool fat);

// The bytes this user may still write on the volume of `folder`; nothing when it cannot be told.
std::optional<std::int64_t> FolderFreeBytes(const QString& folder);

// SpaceRefusal for the volume of `folder` as it is now.
std::optional<QString> FreeSpaceRefusal(const QString& folder, std::optional<double> durationSeconds, bool mp3);

inline const QString DiskFullLine = QStringLiteral("The output folder's disk is full.");

// A converter writes through buffers of tens of KiB, and a volume hands out space in allocation
// units (FAT's clusters are at most 32 KiB, exFAT's commonly 128 KiB): when a write fails for want
// of space, less than one buffer and one unit stays free. 1 MiB covers both with room to spare,
// and a stage that ends with more free than that did not fail for want of space.
inline constexpr std::int64_t DiskFullThreshold = 1 << 20;

// Whether the volume of `folder` has (almost) no space left for this user. Ask it while the failed
// stage's partial output is still there: deleting it gives its space back.
bool DiskFull(const QString& folder);

}  // namespace clipora
