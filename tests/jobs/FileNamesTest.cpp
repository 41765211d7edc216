// Output and temporary names: filtering, numbering, separators, and never a name in use.
#include "jobs/FileNames.h"
#include "support/ScopedTemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace clipora {
namespace {

void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(FileNamesTest, OutputBaseKeepsLettersDigitsDashAndBlank)
{
    EXPECT_EQ(OutputBaseName("My Clip_1 (HD)"), "My Clip1 HD");
    EXPECT_EQ(OutputBaseName("a/b\\c:d*e?\"f<g>h|i"), "abcdefghi");
    EXPECT_EQ(OutputBaseName("Ünïcode — ok-1"), "ncode  ok-1");
    EXPECT_EQ(OutputBaseName("../../etc/passwd"), "etcpasswd");
    EXPECT_EQ(OutputBaseName("日本"), "");
}

TEST(FileNamesTest, OutputNamesAreNumberedPastEveryTakenName)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    struct Step {
        QString Title;
        QString Ext;
        QString Expected;
    };
    const std::vector<Step> steps = {
        {"My Clip_1 (HD)", ".mp4", "/My Clip1 HD.mp4"},
        {"My Clip_1 (HD)", ".mp4", "/My Clip1 HD (1).mp4"},
        {"My Clip_1 (HD)", ".mp4", "/My Clip1 HD (2).mp4"},
        {"My Clip_1 (HD)", ".mp3", "/My Clip1 HD.mp3"},
        {"日本", ".mp4", "/.mp4"},
        {"日本", ".mp4", "/ (1).mp4"},
    };
    for (const Step& step : steps) {
        const QString name = FreeOutputFileName(folder, step.Title, step.Ext);
        EXPECT_EQ(name, folder + step.Expected);
        Touch(name);
    }
}

TEST(FileNamesTest, OutputFolderWithTrailingSeparatorGetsNoSecond)
{
    QTemporaryDir dir;
    EXPECT_EQ(FreeOutputFileName(dir.path() + "/", "clip", ".mp4"), dir.path() + "/clip.mp4");
}

TEST(FileNamesTest, FoldersAndDanglingLinksCountAsTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("clip.mp4"));
    ASSERT_TRUE(QFile::link(dir.path() + "/nowhere", dir.path() + "/clip (1).mp4"));
    EXPECT_EQ(FreeOutputFileName(dir.path(), "clip", ".mp4"), dir.path() + "/clip (2).mp4");
}

TEST(FileNamesTest, TitleAndExtensionFromThePath)
{
    struct Case {
        QString Path;
        QString Title;
        QString Ext;
    };
    const Case cases[] = {
        {"/v/My Clip_1 (HD).flv", "My Clip_1 (HD)", ".flv"},
        {"/v/archive.tar.gz", "archive.tar", ".gz"},
        {"/v/noext", "noext", ""},
        {"/v.dir/noext", "noext", ""},
        {"/v/.hidden", "", ".hidden"},
        {"clip.Swf", "clip", ".Swf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TitleFromPath(c.Path), c.Title) << c.Path.toStdString();
        EXPECT_EQ(ExtensionOf(c.Path), c.Ext) << c.Path.toStdString();
    }
}

class TempFolderTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
};

TEST_F(TempFolderTest, TemporaryFolderEndsWithOneSeparator)
{
    for (const QString& folder : {Dir.path(), Dir.path() + "/"}) {
        const test::ScopedTemporaryFolder tmpDir(folder);
        EXPECT_EQ(GetTempFolder(), Dir.path() + "/");
    }
}

TEST_F(TempFolderTest, MissingTemporaryFolderIsKeptSoWritingThereFailsInsteadOfLandingHere)
{
    const test::ScopedTemporaryFolder tmpDir(Dir.path() + "/missing");
    EXPECT_EQ(GetTempFolder(), Dir.path() + "/missing/");
    EXPECT_EQ(MakeTempFileName("clip.avi"), Dir.path() + "/missing/clip.avi");
}

TEST_F(TempFolderTest, FreeNameAsItIsTakenNameGetsEightHexDigits)
{
    const test::ScopedTemporaryFolder tmpDir(Dir.path());
    EXPECT_EQ(MakeTempFileName("clip.avi"), Dir.path() + "/clip.avi");
    Touch(Dir.path() + "/clip.avi");
    const QString other = MakeTempFileName("clip.avi");
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(Dir.path()) + "/clip[0-9A-F]{8}\\.avi$")
                    .match(other)
                    .hasMatch())
        << other.toStdString();
    // Numbered from where the caller says, in upper-case hex.
    EXPECT_EQ(MakeTempFileName("clip.avi", 0xABCDEF01u), Dir.path() + "/clipABCDEF01.avi");
    Touch(Dir.path() + "/noext");
    EXPECT_TRUE(MakeTempFileName("noext").endsWith("."));
    // A name with a folder stays where it was asked for.
    EXPECT_EQ(MakeTempFileName(Dir.path() + "/sub.avi"), Dir.path() + "/sub.avi");
}

TEST(FileNamesTest, NamesFromAnIdStayInsideTheTemporaryFolder)
{
    EXPECT_EQ(SafeTempNamePart("../../etc/x"), "______etc_x");
    EXPECT_EQ(SafeTempNamePart("ab-C_9"), "ab-C_9");
    EXPECT_EQ(SafeTempNamePart("a b\"c\\d"), "a_b_c_d");
}

}  // namespace
}  // namespace clipora
