// The size a job's output will take and the refusal when the output folder's volume lacks it.
#include "media/ConverterTools.h"
#include "media/FreeSpace.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace clipora {
namespace {

TEST(FreeSpaceTest, TheEstimateIsTheFormsBitRatesOverTheLengthAndFivePercent)
{
    // 640 kbit/s of picture and 128 kbit/s of sound: 96,000 bytes a second, 100,800 with 5 %.
    EXPECT_EQ(EstimatedOutputBytes(1.0, false), 100800);
    EXPECT_EQ(EstimatedOutputBytes(600.0, false), 60480000);
    // An MP3 at 128 kbit/s: 16,000 bytes a second, 16,800 with 5 %.
    EXPECT_EQ(EstimatedOutputBytes(1.0, true), 16800);
    EXPECT_EQ(EstimatedOutputBytes(3600.0, true), 60480000);
    // A fraction of a byte counts as a whole one.
    EXPECT_EQ(EstimatedOutputBytes(0.001, true), 17);
    EXPECT_EQ(EstimatedOutputBytes(0.0, false), 0);
    EXPECT_EQ(EstimatedOutputBytes(-5.0, false), 0);
    // The rates are those the forms ask for.
    EXPECT_TRUE(FfmpegPspForm("/a/", "/i", "/o", "t").contains(QString::number(PspVideoBitRate / 1000) + "k"));
    EXPECT_TRUE(FfmpegPspForm("/a/", "/i", "/o", "t").contains(QString::number(PspAudioBitRate / 1000) + "k"));
}

struct RefusalCase {
    const char* Case;
    std::optional<double> Seconds;
    bool Mp3;
    std::optional<std::int64_t> Free;
    std::optional<QString> Expected;
};

TEST(FreeSpaceTest, AJobThatDoesNotFitIsRefusedWithBothSizesInMegabytesRoundedUp)
{
    const std::vector<RefusalCase> cases = {
        // 1190 s of PSP video: 119,952,000 bytes.
        {"the example", 1190.0, false, 80000000,
         "Not enough free space in the output folder: about 120 MB needed, 80 MB free."},
        {"a byte over a megabyte is two", 1190.0, false, 1000001,
         "Not enough free space in the output folder: about 120 MB needed, 2 MB free."},
        {"nothing free", 1190.0, false, 0,
         "Not enough free space in the output folder: about 120 MB needed, 0 MB free."},
        {"an MP3", 3600.0, true, 60479999,
         "Not enough free space in the output folder: about 61 MB needed, 61 MB free."},
        {"exactly enough", 3600.0, true, 60480000, std::nullopt},
        {"plenty", 1190.0, false, 200000000, std::nullopt},
        {"the length unknown: nothing is estimated", std::nullopt, false, 0, std::nullopt},
        {"the free space unknown", 1190.0, false, std::nullopt, std::nullopt},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(SpaceRefusal(c.Seconds, c.Mp3, c.Free), c.Expected);
    }
}

TEST(FreeSpaceTest, MegabytesAreMillionsOfBytesRoundedUp)
{
    EXPECT_EQ(MegabytesRoundedUp(0), 0);
    EXPECT_EQ(MegabytesRoundedUp(1), 1);
    EXPECT_EQ(MegabytesRoundedUp(1000000), 1);
    EXPECT_EQ(MegabytesRoundedUp(1000001), 2);
    EXPECT_EQ(MegabytesRoundedUp(119952000), 120);
}

TEST(FreeSpaceTest, AFolderOnAVolumeWithRoomHasItsFreeBytesAndIsNotFull)
{
    QTemporaryDir dir;
    const std::optional<std::int64_t> free = FolderFreeBytes(dir.path());
    ASSERT_TRUE(free);
    EXPECT_GE(*free, 0);
    if (*free >= 100 * DiskFullThreshold) {
        EXPECT_FALSE(DiskFull(dir.path()));
        EXPECT_EQ(FreeSpaceRefusal(dir.path(), 1.0, false), std::nullopt);
    }
    // A length the volume cannot hold is refused with what it has free.
    const double tooLong = static_cast<double>(*free) / 96000.0 + 60.0;
    const std::optional<QString> refusal = FreeSpaceRefusal(dir.path(), tooLong, false);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->startsWith("Not enough free space in the output folder: about ")) << refusal->toStdString();
    EXPECT_EQ(FreeSpaceRefusal(dir.path(), std::nullopt, false), std::nullopt);
    EXPECT_EQ(FolderFreeBytes(""), std::nullopt);
}

TEST(FreeSpaceTest, OnlyAFatVolumeRefusesAVideoLargerThanItsLargestFile)
{
    struct SizeCase {
        const char* What;
        std::optional<double> Seconds;
        bool Mp3;
        bool Fat;
        bool Refused;
    };
    // 806,400 bit/s of PSP video: 4 GiB less a byte lasts about 42,608 s.
    const std::vector<SizeCase> cases = {
        {"just under on FAT", 42600, false, true, false},
        {"just over on FAT", 42610, false, true, true},
        {"far over elsewhere", 500000, false, false, false},
        {"a length not known", std::nullopt, false, true, false},
        {"an MP3 of the same length", 42610, true, true, false},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::optional<QString> refusal = FileSizeRefusal(c.Seconds, c.Mp3, c.Fat);
        EXPECT_EQ(refusal.has_value(), c.Refused);
        if (refusal) {
            EXPECT_EQ(*refusal, "The video would be larger than a file on this volume can be (4 GB).");
        }
    }
}

}  // namespace
}  // namespace clipora
