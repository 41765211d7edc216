/*
 * Runs the transfer-line formatter over a table of byte counts, one test per row, and compares the
 * whole text exactly.
 */
#include "youtube/TransferLine.h"

#include <gtest/gtest.h>
#include <ostream>

namespace clipora {
namespace {

struct TransferLineCase {
    std::int64_t WorkCount;
    // Zero stands for an unknown total: the expected line then has no second number.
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

// Both numbers are bytes divided by 1024 and rounded down, so 3000 of 5000 reads 2kb / 4kb and
// 2047 still 1kb. In the last row, a count cut to 32 bits would read 1kb.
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

}  // namespace
}  // namespace clipora
