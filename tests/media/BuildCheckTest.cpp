// The build check of the installed tools.
#include "media/BuildCheck.h"
#include "media/ConverterTools.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace clipora {
namespace {

QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.path() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray ToolBytes(int size)
{
    QByteArray bytes(size, '\0');
    bytes[1124] = 1;
    bytes[1134] = 2;
    bytes[1144] = 3;
    bytes[1154] = 4;
    return bytes;
}

TEST(BuildCheckTest, ComparesTheFourBytesOfTheSecondKilobyte)
{
    QTemporaryDir dir;
    const std::array<std::uint8_t, 4> expected{1, 2, 3, 4};
    struct Case {
        const char* Case;
        QString Path;
        bool Passes;
    };
    QByteArray mismatch = ToolBytes(4096);
    mismatch[1154] = 5;
    const Case cases[] = {
        {"exact build", WriteFile(dir, "good", ToolBytes(4096)), true},
        {"exactly 2048 bytes", WriteFile(dir, "short-enough", ToolBytes(2048)), true},
        {"one byte short", WriteFile(dir, "short", ToolBytes(2048).left(2047)), false},
        {"last byte differs", WriteFile(dir, "mismatch", mismatch), false},
        {"missing", dir.path() + "/missing", false},
        {"a folder", dir.path(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerifyInstalledFile(c.Path, expected), c.Passes) << c.Case;
}

TEST(BuildCheckTest, ARunningExecutableThatNobodyMayWritePasses)
{
    // Even root cannot open a running program for writing (ETXTBSY): the check must only read.
    const QString self = QFile::symLinkTarget("/proc/self/exe");
    QFile file(self);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(1024));
    const QByteArray block = file.read(1024);
    ASSERT_EQ(block.size(), 1024);
    const std::array<std::uint8_t, 4> expected{static_cast<std::uint8_t>(block[100]), static_cast<std::uint8_t>(block[110]),
                                               static_cast<std::uint8_t>(block[120]), static_cast<std::uint8_t>(block[130])};
    EXPECT_FALSE(QFile(self).open(QIODevice::ReadWrite));
    EXPECT_TRUE(VerifyInstalledFile(self, expected));
}

TEST(BuildCheckTest, TheToolsLinkedBesideTheProgramPassTheirOwnCheck)
{
    const ToolTable table = InstalledToolTable();
    ASSERT_EQ(table.Checks.size(), 3u);
    for (const BuildCheck& check : table.Checks)
        EXPECT_TRUE(VerifyInstalledFile(QStringLiteral(CLIPORA_BIN_DIR) + check.FileName, check.Expected))
            << check.FileName.toStdString();
    for (const QString& name : table.RequiredFiles)
        EXPECT_TRUE(QFile::exists(QStringLiteral(CLIPORA_BIN_DIR) + name)) << name.toStdString();
}

}  // namespace
}  // namespace clipora
