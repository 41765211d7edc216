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
#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace clipora {
namespace {

void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

struct BaseCase {
    const char* Case;
    QString Title;
    QString Expected;
    QString ExpectedOnFat;   // empty: the same as Expected
};

TEST(FileNamesTest, OutputBaseKeepsTheLettersAndNumbersOfEveryScriptDashAndBlank)
{
    const QString acute = QString(QChar(0x0301));
    const std::vector<BaseCase> cases = {
        {"ASCII", "My Clip_1 (HD)", "My Clip1 HD", ""},
        {"separators and what FAT refuses", "a/b\\c:d*e?\"f<g>h|i", "abcdefghi", ""},
        {"a path", "../../etc/passwd", "etcpasswd", ""},
        {"French with accents", "Épisode très long — partie 2", "Épisode très long  partie 2", ""},
        {"accents NFC composes", "E" + acute + "pisode tre" + QString(QChar(0x0300)) + "s",
         QString(QChar(0x00C9)) + "pisode tr" + QString(QChar(0x00E8)) + "s", ""},
        {"an accent no letter of its own", "q" + acute + " x", "q" + acute + " x", ""},
        {"an accent after a dropped character", "(" + acute + "a)", "a", ""},
        {"Greek", "Ελληνικά: η ταινία!", "Ελληνικά η ταινία", ""},
        {"Japanese", "日本語のビデオ「第1話」", "日本語のビデオ第1話", ""},
        {"kana with a voiced mark NFC composes", QString::fromUtf8("\u30AB\u3099"), QString::fromUtf8("\u30AC"), ""},
        {"Hindi keeps its vowel signs", "हिन्दी वीडियो", "हिन्दी वीडियो", ""},
        {"Cyrillic and Arabic digits", "Видео ٣ №5", "Видео ٣ 5", ""},
        {"other numbers", "Part Ⅻ ½ ²", "Part Ⅻ ½ ²", ""},
        {"a letter outside the BMP", QString::fromUcs4(U"\U00020B9F x"), QString::fromUcs4(U"\U00020B9F x"), ""},
        {"symbols and pictures go", "Best ★ clip 😀 ever ♪", "Best  clip  ever", ""},
        {"control characters go", QString("a\tb\nc") + QChar(0x7F) + QChar(0x85) + "d", "abcd", ""},
        {"blanks at the end are cut", "clip   ", "clip", ""},
        {"blanks left at the end by dropped characters", "clip (HD) ?!", "clip HD", ""},
        {"blanks at the start stay", "  clip", "  clip", ""},
        {"dots go, trailing ones too", "clip...", "clip", ""},
        {"nothing passes", "？！★", "", ""},
        {"only blanks pass", " ! ", "", ""},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(OutputBaseName(c.Title), c.Expected);
        EXPECT_EQ(OutputBaseName(c.Title, NameRules::Fat), c.ExpectedOnFat.isEmpty() ? c.Expected : c.ExpectedOnFat);
        // Whatever passes is composed and never holds what FAT refuses.
        const QString base = OutputBaseName(c.Title, NameRules::Fat);
        EXPECT_EQ(base, base.normalized(QString::NormalizationForm_C));
        EXPECT_EQ(base, WithoutFatRefused(base));
    }
}

TEST(FileNamesTest, FatRefusesControlCharactersItsReservedCharactersAndTrailingDots)
{
    const std::vector<BaseCase> cases = {
        {"reserved characters", "a\"b*c/d:e<f>g?h\\i|j", "abcdefghij", ""},
        {"control characters", QString("a\tb") + QChar(0x01) + "c" + QChar(0x9F) + "d", "abcd", ""},
        {"trailing dots and blanks", "name. . ..", "name", ""},
        {"inner dots and blanks stay", "a.b c", "a.b c", ""},
        {"letters of any script stay", "Épisode 日本 Ω", "Épisode 日本 Ω", ""},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(WithoutFatRefused(c.Title), c.Expected);
    }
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
        {"★", ".mp4", "/Untitled.mp4"},
        {"", ".mp4", "/Untitled (1).mp4"},
        {"  ", ".mp3", "/Untitled.mp3"},
        // Blanks at the end of a title stand before neither the number nor the extension.
        {"Épisode très long ", ".mp4", "/Épisode très long.mp4"},
        {"Épisode très long ?", ".mp4", "/Épisode très long (1).mp4"},
        {"日本語 ", ".mp3", "/日本語.mp3"},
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

TEST(FileNamesTest, AVideoAndItsPictureAreNamedAndMadeTogether)
{
    QTemporaryDir dir;
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // The user's picture of that name makes the pair take the next number.
    ASSERT_TRUE(write(dir.path() + "/clip.JPG", "the user's own picture"));
    ASSERT_TRUE(write(dir.path() + "/clip (1).mp4", "the user's own video"));
    EXPECT_EQ(FreeOutputFileName(dir.path(), "clip", ".mp4", ".JPG"), dir.path() + "/clip (2).mp4");
    const auto [name, made] = ReserveOutputName(dir.path(), "clip", ".mp4", ".JPG");
    EXPECT_TRUE(made);
    EXPECT_EQ(name, dir.path() + "/clip (2).mp4");
    EXPECT_TRUE(QFile::exists(dir.path() + "/clip (2).JPG"));
    EXPECT_EQ(CompanionPath(name, ".JPG"), dir.path() + "/clip (2).JPG");
    QFile users(dir.path() + "/clip.JPG");
    ASSERT_TRUE(users.open(QIODevice::ReadOnly));
    EXPECT_EQ(users.readAll(), "the user's own picture");
    // Without a companion the video's own name is all that counts.
    EXPECT_EQ(FreeOutputFileName(dir.path(), "clip", ".mp4"), dir.path() + "/clip.mp4");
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

TEST(FileNamesTest, FatsLimitCountsUtf16UnitsBesideTheByteLimit)
{
    // A FAT name holds at most 255 UTF-16 units, however many bytes the system's limit allows
    // (Linux's vfat says 1530).
    const QString suffix = " (1).mp4";
    struct Case {
        const char* What;
        QString Stem;
        qsizetype ExpectedUnits;
    };
    const Case cases[] = {
        {"two-byte letters", QString(300, QChar(0x00E9)), 247},
        {"three-byte letters", QString(300, QChar(0x65E5)), 247},
        {"surrogate pairs are not split", QString::fromUcs4(U"\U0001F600").repeated(200), 246},
        {"a letter and its accent stay together", QString("e\u0301").repeated(200), 246},
        {"short enough", QString(247, 'a'), 247},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString fitted = FitStem(c.Stem, suffix, 1530, FatNameUnits);
        EXPECT_EQ(fitted.size(), c.ExpectedUnits);
        EXPECT_TRUE(CutBetweenCharacters(fitted, c.Stem));
        // Without FAT's count only the bytes limit.
        EXPECT_EQ(FitStem(c.Stem, suffix, 1530), c.Stem);
    }
}

TEST(FileNamesTest, TemporaryNamesKeepTheTitleAsItIs)
{
    QTemporaryDir dir;
    const test::ScopedTemporaryFolder tmpDir(dir.path());
    for (const QString& name : {QString("My Clip_1 (HD).avi"), QString("Épisode très long 日本語 ?.avi"),
                                QString("clip .avi")})
        EXPECT_EQ(MakeTempFileName(name), dir.path() + "/" + name);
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

struct AsciiCase {
    QString Title;
    QString Ascii;
};

// What ICU's "Any-Latin; Latin-ASCII" makes of each, with what is still beyond ASCII left out.
const std::vector<AsciiCase> AsciiCases = {
    {"Plain title 2", "Plain title 2"},
    {QString::fromUtf8("東京"), "dong jing"},
    {QString::fromUtf8("Москва"), "Moskva"},
    {QString::fromUtf8("Ελλάδα"), "Ellada"},
    {QString::fromUtf8("日本語 Episode 3"), "ri ben yu Episode 3"},
    {QString::fromUtf8("Café Crème"), "Cafe Creme"},
    {QString::fromUtf8("Ångström – Ølsen"), "Angstrom - Olsen"},
    {QString::fromUtf8("Große Straße"), "Grosse Strasse"},
    {QString::fromUtf8("æ Æ œ Œ ø Ø ł Ł þ Þ ð Ð đ Đ ı"), "ae AE oe OE o O l L th TH d D d D i"},
    {QString::fromUtf8("ﬁnal cut"), "final cut"},
    // ICU writes the Arabic ayn as a modifier letter, which is no ASCII.
    {QString::fromUtf8("العربية"), "alrbyt"},
    {QString::fromUtf8("😀 ★"), "video"},
    {QString::fromUtf8("¿?"), "video"},
    {"", "video"},
};

TEST(FileNamesTest, AnAsciiTitleWritesOtherScriptsInLatinLettersAsTheySound)
{
    for (const AsciiCase& c : AsciiCases) {
        SCOPED_TRACE(c.Title.toStdString());
        const QString ascii = AsciiTitle(c.Title);
        EXPECT_EQ(ascii, c.Ascii);
        EXPECT_TRUE(std::all_of(ascii.begin(), ascii.end(), [](QChar ch) { return ch.unicode() < 128; }));
    }
}

TEST(FileNamesTest, AsciiTitlesAreMadeOnSeveralThreadsAtOnce)
{
    // The names of a row are made on worker threads; one transliterator serves them all.
    constexpr int Threads = 4;
    constexpr int Rounds = 25;
    std::vector<int> wrong(Threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([t, &wrong] {
            for (int round = 0; round < Rounds; ++round) {
                for (const AsciiCase& c : AsciiCases)
                    wrong[t] += AsciiTitle(c.Title) == c.Ascii ? 0 : 1;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrong, std::vector<int>(Threads, 0));
}

}  // namespace
}  // namespace clipora
