// Taking one program out of a zip through the descriptor the zip was written to: what its name
// stands for later does not matter.
#include "tools/ZipMember.h"

#include "support/MakeZip.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace clipora {
namespace {

class ZipMemberTest : public testing::Test {
protected:
    // Writes `bytes` into a new file at `path` and leaves it open, positioned at its end as a
    // download leaves it.
    int WriteOpen(const QString& path, const QByteArray& bytes)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 && ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) != bytes.size()) {
            ::close(fd);
            return -1;
        }
        Opened.push_back(fd);
        return fd;
    }

    QByteArray Unpacked(int zipFd, ZipMemberEnd expectedEnd = ZipMemberEnd::Written)
    {
        const int out = WriteOpen(Dir.filePath("out-" + QString::number(Opened.size())), {});
        EXPECT_GE(out, 0);
        EXPECT_EQ(ExtractZipMember(zipFd, "deno", out, 1024 * 1024).End, expectedEnd);
        QFile result;
        QByteArray bytes;
        if (::lseek(out, 0, SEEK_SET) == 0 && result.open(out, QIODevice::ReadOnly))
            bytes = result.readAll();
        return bytes;
    }

    ~ZipMemberTest() override
    {
        for (const int fd : Opened)
            ::close(fd);
    }

    QTemporaryDir Dir;
    std::vector<int> Opened;
};

TEST_F(ZipMemberTest, TheArchiveIsReadThroughItsDescriptorNotItsName)
{
    const QString path = Dir.filePath("deno.zip");
    const int fd = WriteOpen(path, test::MakeZip({{"deno", "the checked program"}}));
    ASSERT_GE(fd, 0);
    // Another archive put in its place under the same name.
    const QString other = Dir.filePath("other.zip");
    ASSERT_GE(WriteOpen(other, test::MakeZip({{"deno", "another program"}})), 0);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);

    EXPECT_EQ(Unpacked(fd), "the checked program");
}

TEST_F(ZipMemberTest, AnArchiveWhoseNameIsGoneIsStillUnpacked)
{
    const QString path = Dir.filePath("deno.zip");
    const int fd = WriteOpen(path, test::MakeZip({{"README.md", "# deno\n"}, {"deno", "the program"}}));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0);

    EXPECT_EQ(Unpacked(fd), "the program");
    // Read again from the start, wherever the first reading left the descriptor.
    EXPECT_EQ(Unpacked(fd), "the program");
}

}  // namespace
}  // namespace clipora
