// Output and temporary names: filtering, numbering, separators, and never a name in use.
#include "media/FileNames.h"
#include "support/QtPrinters.h"
#include "support/ScopedTemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>
#include <unistd.h>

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
        // Nothing of the title passes the filter: a visible name, numbered like any other.
        {"日本", ".mp4", "/Untitled.mp4"},
        {"", ".mp4", "/Untitled (1).mp4"},
        {"日本", ".mp3", "/Untitled.mp3"},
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

// The name limit of the file system the test writes to, as the program asks for it.
qsizetype NameMaxOf(const QString& folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : 255;
}

qsizetype NameBytes(const QString& path)
{
    return QFile::encodeName(QFileInfo(path).fileName()).size();
}

TEST(FileNamesTest, LongTitlesAreShortenedToTheNameLimitKeepingNumberAndExtension)
{
    QTemporaryDir dir;
    const qsizetype limit = NameMaxOf(dir.path());
    const QString title = QString(400, 'a');
    for (int n = 0; n <= 11; ++n) {
        const QString suffix = (n == 0 ? QString() : " (" + QString::number(n) + ")") + ".mp4";
        const QString name = FreeOutputFileName(dir.path(), title, ".mp4");
        EXPECT_EQ(name, dir.path() + "/" + QString(limit - suffix.size(), 'a') + suffix);
        Touch(name);
    }
    // A title that fits is left whole; the number still fits beside it.
    const QString fitting = QString(limit - 4, 'b');
    EXPECT_EQ(FreeOutputFileName(dir.path(), fitting, ".mp3"), dir.path() + "/" + fitting + ".mp3");
    Touch(dir.path() + "/" + fitting + ".mp3");
    EXPECT_EQ(FreeOutputFileName(dir.path(), fitting, ".mp3"),
              dir.path() + "/" + QString(limit - 8, 'b') + " (1).mp3");
}

// Whether `shortened` is `whole` cut at a boundary between characters as the user sees them.
bool CutBetweenCharacters(const QString& shortened, const QString& whole)
{
    if (!whole.startsWith(shortened))
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    finder.setPosition(shortened.size());
    return finder.isAtBoundary();
}

TEST(FileNamesTest, LongTemporaryNamesAreShortenedBetweenCharactersKeepingTheExtension)
{
    QTemporaryDir dir;
    const qsizetype limit = NameMaxOf(dir.path());
    struct Case {
        const char* What;
        QString Stem;
        QString Ext;
    };
    const Case cases[] = {
        {"two-byte letters", QString(300, QChar(0x00E9)), ".avi"},
        {"letters with a combining accent", QString("e\u0301").repeated(150), ".avi"},
        {"characters outside the BMP", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100), ".flv"},
        {"three-byte letters after ASCII", "x" + QString(200, QChar(0x65E5)), ".avi"},
        {"no extension", QString(300, 'n'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString wanted = dir.path() + "/" + c.Stem + c.Ext;
        ASSERT_GT(NameBytes(wanted), limit);
        const QString first = MakeTempFileName(wanted);
        EXPECT_LE(NameBytes(first), limit);
        EXPECT_GT(NameBytes(first), limit - 4) << "shortened more than needed";
        EXPECT_TRUE(first.endsWith(c.Ext));
        const QString stem = QFileInfo(first).fileName().chopped(c.Ext.size());
        EXPECT_TRUE(CutBetweenCharacters(stem, c.Stem)) << stem.toStdString();
        Touch(first);

        // Taken: eight hexadecimal digits go in front of the extension, and still fit.
        const QString second = MakeTempFileName(wanted);
        EXPECT_LE(NameBytes(second), limit);
        const QString secondName = QFileInfo(second).fileName();
        const QRegularExpressionMatch counter =
            QRegularExpression("^(.*)[0-9A-F]{8}" + QRegularExpression::escape(c.Ext.isEmpty() ? "." : c.Ext) + "$")
                .match(secondName);
        ASSERT_TRUE(counter.hasMatch()) << secondName.toStdString();
        EXPECT_TRUE(CutBetweenCharacters(counter.captured(1), c.Stem));
        Touch(second);
    }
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
