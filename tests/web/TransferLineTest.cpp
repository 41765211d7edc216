#include "net/TransferLine.h"

#include <gtest/gtest.h>
#include <ostream>

namespace clipora {
namespace {

struct TransferLineCase {
    std::int64_t WorkCount;
    std::uint64_t ContentLength;
    const char* Expected;
};

// A failing row names itself instead of printing its bytes.
void PrintTo(const TransferLineCase& c, std::ostream* out)
{
    *out << c.WorkCount << " of " << c.ContentLength;
}

class TransferLineTest : public testing::TestWithParam<TransferLineCase> {};

TEST_P(TransferLineTest, ShowsKilobytesReceivedAndAnnounced)
{
    const TransferLineCase& c = GetParam();
    EXPECT_EQ(TransferLine(c.WorkCount, c.ContentLength), QString::fromLatin1(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(Lines, TransferLineTest, testing::Values(
    TransferLineCase{0, 0, "Read bytes: 0kb ..."},
    TransferLineCase{1023, 0, "Read bytes: 0kb ..."},
    TransferLineCase{1024, 0, "Read bytes: 1kb ..."},
    TransferLineCase{3000, 5000, "Read bytes: 2kb / 4kb ..."},
    TransferLineCase{500, 1000, "Read bytes: 0kb / 0kb ..."},
    TransferLineCase{2047, 2047, "Read bytes: 1kb / 1kb ..."},
    TransferLineCase{1, 1, "Read bytes: 0kb / 0kb ..."},
    // Above 4 GiB neither number may wrap.
    TransferLineCase{5368709120LL, 6442450944ULL, "Read bytes: 5242880kb / 6291456kb ..."},
    TransferLineCase{4294967296LL + 1024, 0, "Read bytes: 4194305kb ..."}));

struct ProgressLineCase {
    std::int64_t WorkCount;
    std::uint64_t ContentLength;
    const char* Progress;
    const char* Expected;
};

class TransferProgressLineTest : public testing::TestWithParam<ProgressLineCase> {};

TEST_P(TransferProgressLineTest, ShowsTheProgressAfterTheNumbersOfAKnownTotal)
{
    const ProgressLineCase& c = GetParam();
    EXPECT_EQ(TransferLine(c.WorkCount, c.ContentLength, QString::fromLatin1(c.Progress)),
              QString::fromLatin1(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(Lines, TransferProgressLineTest, testing::Values(
    ProgressLineCase{524288, 2097152, " (25%, 0:12 left)", "Read bytes: 512kb / 2048kb (25%, 0:12 left) ..."},
    // The first two seconds: the share alone.
    ProgressLineCase{524288, 2097152, " (25%)", "Read bytes: 512kb / 2048kb (25%) ..."},
    ProgressLineCase{5368709120LL, 6442450944ULL, " (83%, 1:02:03 left)",
                     "Read bytes: 5242880kb / 6291456kb (83%, 1:02:03 left) ..."},
    // Nothing known yet: exactly the line without progress.
    ProgressLineCase{3000, 5000, "", "Read bytes: 2kb / 4kb ..."},
    // Without a total there is no share to show, whatever is given.
    ProgressLineCase{524288, 0, " (25%, 0:12 left)", "Read bytes: 512kb ..."},
    ProgressLineCase{0, 0, " (0%)", "Read bytes: 0kb ..."}));

// Whatever the counts, the line without progress is the old line byte for byte.
TEST(TransferProgressLine, WithoutProgressItIsTheOldLine)
{
    for (const std::int64_t work : {0LL, 1023LL, 1024LL, 4294967296LL + 1024})
        for (const std::uint64_t total : {0ULL, 1ULL, 2047ULL, 6442450944ULL})
            EXPECT_EQ(TransferLine(work, total, QString()), TransferLine(work, total)) << work << " " << total;
}

}  // namespace
}  // namespace clipora
