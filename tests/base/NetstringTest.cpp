// Netstrings as the kept prober's questions are made of: any byte inside one, each read whole
// however its bytes arrive, and a stream out of step known as such for good.
#include "base/Netstring.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace clipora {
namespace {

// Every netstring `reader` holds now.
std::vector<QByteArray> Drain(NetstringReader& reader)
{
    std::vector<QByteArray> values;
    while (const std::optional<QByteArray> value = reader.Next())
        values.push_back(*value);
    return values;
}

TEST(NetstringTest, AnyBytesComeBackWholeHoweverTheyArrive)
{
    const std::vector<QByteArray> values = {"mov,matroska", QByteArray("/v/a\0b.mp4", 10), "two\nlines", "", "1:2,3",
                                            QByteArray(5000, 'x')};
    QByteArray stream;
    for (const QByteArray& value : values)
        stream += Netstring(value);
    EXPECT_EQ(Netstring("hello"), "5:hello,");
    EXPECT_EQ(Netstring(""), "0:,");

    NetstringReader atOnce;
    atOnce.Feed(stream);
    EXPECT_EQ(Drain(atOnce), values);
    EXPECT_FALSE(atOnce.Broken());
    EXPECT_FALSE(atOnce.HoldsBytes());

    NetstringReader byteByByte;
    std::vector<QByteArray> read;
    for (const char byte : stream) {
        byteByByte.Feed(QByteArray(1, byte));
        for (const QByteArray& value : Drain(byteByByte))
            read.push_back(value);
    }
    EXPECT_EQ(read, values);
    EXPECT_FALSE(byteByByte.Broken());

    // A netstring not yet whole is waited for, not taken for broken.
    NetstringReader cut;
    cut.Feed("12:mov,matr");
    EXPECT_FALSE(cut.Next());
    EXPECT_FALSE(cut.Broken());
    EXPECT_TRUE(cut.HoldsBytes());
}

struct OutOfStep {
    const char* Case;
    QByteArray Bytes;
};

TEST(NetstringTest, BytesThatAreNoNetstringBreakTheStreamForGood)
{
    const std::vector<OutOfStep> cases = {
        {"a path ended by a NUL", QByteArray("/tmp/a.mp4\0", 11)},
        {"a sign", "-1:a,"},
        {"a blank in the length", " 1:a,"},
        {"no length at all", ":a,"},
        {"a leading zero", "01:a,"},
        {"no comma at the end", "1:ab"},
        {"a length beyond the limit", QByteArray::number(NetstringLimit + 1) + ":"},
        {"more digits than any length within the limit, before its colon", "12345678"},
        {"a good one, then nonsense", "1:a,x"},
    };
    for (const OutOfStep& c : cases) {
        SCOPED_TRACE(c.Case);
        NetstringReader reader;
        reader.Feed(c.Bytes);
        const std::vector<QByteArray> values = Drain(reader);
        EXPECT_LE(values.size(), 1u);
        EXPECT_TRUE(reader.Broken());
        // Nothing that comes later is read: no byte of it can be trusted to start a netstring.
        reader.Feed(Netstring("mov"));
        EXPECT_FALSE(reader.Next());
    }
    NetstringReader limit;
    limit.Feed(QByteArray::number(NetstringLimit) + ":");
    EXPECT_FALSE(limit.Next());
    EXPECT_FALSE(limit.Broken()) << "a netstring as long as the limit is one";
}

}  // namespace
}  // namespace clipora
