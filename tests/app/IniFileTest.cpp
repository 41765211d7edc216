/*
 * Pins how IniFile reads, changes and writes back an INI file, mostly by putting exact bytes on
 * disk and comparing exact bytes afterwards. The constructor reads the file, the Write calls
 * change the content in memory, and Save puts it on disk, so a change that is not saved does not
 * reach the file. Names match without regard to ASCII case, the first match counts, and lines that
 * were not written to keep their text. Saved lines end in a bare line feed, whatever line ends
 * were read.
 */
#include "app/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace clipora {
namespace {

// The test framework builds a new fixture for each test, so each one starts with an empty
// temporary folder that is deleted with the fixture.
class IniFileTest : public testing::Test {
protected:
    QString PathOf(const QString& name) const { return Dir.filePath(name); }

    // The local QFile closes on return, which flushes the bytes before the caller opens the path
    // again. The check is an EXPECT because ASSERT macros do not compile in a function that
    // returns a value.
    QString WriteRaw(const QByteArray& content) const
    {
        const QString path = PathOf("Clipora.ini");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    static QByteArray ReadRaw(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir Dir;
};

TEST_F(IniFileTest, MissingFileReadsAsEmpty)
{
    const IniFile ini(PathOf("absent.ini"));
    EXPECT_FALSE(ini.ReadString("convert", "folder").has_value());
    EXPECT_EQ(ini.ReadString("convert", "folder", "fallback"), "fallback");
    EXPECT_EQ(ini.ReadInteger("convert", "input", 5), 5);
}

TEST_F(IniFileTest, NamesIgnoreAsciiCaseAndBlanksAroundNamesAndValuesAreDropped)
{
    // Only the outer blanks and tabs go; the two blanks inside the value must stay.
    const IniFile ini(WriteRaw("[ CONVERT ]\n  Folder \t= \t/my  videos/ \t\nINPUT=1\n"));
    EXPECT_EQ(ini.ReadString("convert", "folder"), "/my  videos/");
    EXPECT_EQ(ini.ReadInteger("Convert", "input", 0), 1);
}

TEST_F(IniFileTest, EmptyValueIsPresent)
{
    const IniFile ini(WriteRaw("[convert]\nfolder=\n"));
    // An absent key would give an empty optional, which does not equal any QString, so this
    // comparison tells "present but empty" from "absent". For the same reason the fallback below
    // is not used.
    EXPECT_EQ(ini.ReadString("convert", "folder"), QString());
    EXPECT_EQ(ini.ReadString("convert", "folder", "fallback"), QString());
}

TEST_F(IniFileTest, KeysOfOtherSectionsAndCommentsAreNotRead)
{
    // Each line is a different near miss: a key before any section, a key of another section, a
    // commented key, a name without an equals sign, and a section whose name merely starts with
    // "convert".
    const IniFile ini(WriteRaw("folder=/before-any-section\n[other]\nfolder=/other\n[convert]\n"
                               ";folder=/commented\nfolder\n[convert2]\nfolder=/x\n"));
    EXPECT_FALSE(ini.ReadString("convert", "folder").has_value());
}

TEST_F(IniFileTest, FirstOfEquallyNamedSectionsAndKeysCounts)
{
    const IniFile ini(WriteRaw("[convert]\nfolder=/first\nfolder=/second\n[Convert]\nfolder=/third\n"));
    EXPECT_EQ(ini.ReadString("convert", "folder"), "/first");
}

TEST_F(IniFileTest, ReadsCrLfAndSkipsUtf8Bom)
{
    // If the mark were not skipped, the first line would not begin with a bracket and both keys
    // would belong to no section.
    const IniFile ini(WriteRaw("\xEF\xBB\xBF[convert]\r\nfolder=/crlf/\r\ninput=7\r\n"));
    EXPECT_EQ(ini.ReadString("convert", "folder"), "/crlf/");
    EXPECT_EQ(ini.ReadInteger("convert", "input", 0), 7);
}

TEST_F(IniFileTest, EveryCrBeforeTheLineFeedEndsTheLine)
{
    // The header lacks its closing bracket and still opens the section. Saving without any write
    // keeps it unclosed but turns the line ends into plain line feeds.
    const QString path = WriteRaw("[CONVERT\r\r\ninput=1\r\r\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("convert", "input", 0), 1);
    ini.Save();
    EXPECT_EQ(ReadRaw(path), "[CONVERT\ninput=1\n");
}

TEST_F(IniFileTest, SavingKeepsTheByteOrderMarkSoASecondOneStaysText)
{
    // Only the first mark is skipped, so the second makes the header line ordinary text and hides
    // the folder. Had the first save dropped a mark, the second round would find the section. That
    // round also writes the same key again, which must replace the line and not add another.
    const QString path = WriteRaw("\xEF\xBB\xBF\xEF\xBB\xBF[convert]\nfolder=/hidden\n");
    for (int save = 0; save < 2; ++save) {
        IniFile ini(path);
        EXPECT_FALSE(ini.ReadString("convert", "folder").has_value()) << save;
        ini.WriteString("other", "key", "value");
        ini.Save();
    }
    EXPECT_EQ(ReadRaw(path), "\xEF\xBB\xBF\xEF\xBB\xBF[convert]\nfolder=/hidden\n[other]\nkey=value\n");
}

struct IntegerCase {
    const char* Value;
    int Expected;
};

void PrintTo(const IntegerCase& c, std::ostream* out)
{
    *out << '"' << c.Value << "\" -> " << c.Expected;
}

// Uses WithParamInterface because IniFileTest already derives from Test; TestWithParam would bring
// in a second Test base.
class IniReadInteger : public IniFileTest, public testing::WithParamInterface<IntegerCase> {};

// A whole number as the INI readers of the settings file's home platform take it: an optional
// sign, then decimal digits or hexadecimal ones after "$", "0x" or "x". Anything else in the
// value, a leading number included, gives the fallback.
TEST_P(IniReadInteger, TakesAWholeNumberElseTheFallback)
{
    // No valid row expects 42, so that result can only be the fallback.
    const IniFile ini(WriteRaw(QByteArray("[convert]\ninput=") + GetParam().Value + "\n"));
    EXPECT_EQ(ini.ReadInteger("convert", "input", 42), GetParam().Expected);
}

// Hexadecimal rows: $1F is 16 + 15 = 31 and X1a is 16 + 10 = 26. Hexadecimal digits may fill all
// 32 bits, so $FFFFFFFF reads as -1, while $100000000 needs a 33rd bit and gives the fallback. The
// value decides, not the digit count: $000000001 has nine digits and is 1. Decimal numbers must
// fit a signed 32-bit int. The smallest one is written as a subtraction because 2147483648 alone
// does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadInteger,
    testing::Values(IntegerCase{"0", 0}, IntegerCase{"1", 1}, IntegerCase{"7", 7}, IntegerCase{"-1", -1},
                    IntegerCase{"+3", 3}, IntegerCase{" 5 ", 5}, IntegerCase{"\"9\"", 9}, IntegerCase{"007", 7},
                    IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", -2147483647 - 1},
                    IntegerCase{"$1F", 31}, IntegerCase{"0x10", 16}, IntegerCase{"X1a", 26},
                    IntegerCase{"-$1", -1}, IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"$000000001", 1},
                    IntegerCase{"12abc", 42}, IntegerCase{"1abc", 42}, IntegerCase{"1.5", 42},
                    IntegerCase{"1 ;x", 42}, IntegerCase{"1 2", 42}, IntegerCase{"1e3", 42},
                    IntegerCase{"abc", 42}, IntegerCase{"", 42}, IntegerCase{"-", 42}, IntegerCase{"+-1", 42},
                    IntegerCase{"x1z", 42}, IntegerCase{"$", 42}, IntegerCase{"0x", 42}, IntegerCase{"$-1", 42},
                    IntegerCase{"$100000000", 42}, IntegerCase{"\xD9\xA3", 42},
                    IntegerCase{"2147483648", 42}, IntegerCase{"-2147483649", 42},
                    IntegerCase{"99999999999", 42}));

TEST_F(IniFileTest, NewFileHoldsTheSectionThenTheKeysInWritingOrder)
{
    const QString path = PathOf("new.ini");
    IniFile ini(path);
    ini.WriteString("convert", "folder", "/out");
    ini.WriteInteger("convert", "input", 1);
    ini.Save();
    EXPECT_EQ(ReadRaw(path), "[convert]\nfolder=/out\ninput=1\n");
}

// A replaced line keeps the file's spelling of the key but loses the blanks around the equals
// sign: "Folder = /old" becomes "Folder=/new", while the untouched "left = 10" stays. The new key
// input goes behind the section's last key and before the blank line, not behind it. The last line
// had no line feed and gains one.
TEST_F(IniFileTest, WriteReplacesInPlaceAndKeepsEverythingElseByteForByte)
{
    // The comment holds a Latin-1 byte that is not UTF-8: it must come back unchanged.
    const QString path = WriteRaw("; caf\xE9 settings\n[window]\nleft = 10\n\n[Convert]\n; output\n"
                                  "Folder = /old\nother=keep  me \n\n[extra]\nx=y");
    IniFile ini(path);
    ini.WriteString("convert", "folder", "/new");
    ini.WriteInteger("convert", "input", 0);
    ini.WriteString("EXTRA", "X", "z");
    ini.Save();
    EXPECT_EQ(ReadRaw(path), "; caf\xE9 settings\n[window]\nleft = 10\n\n[Convert]\n; output\n"
                             "Folder=/new\nother=keep  me \ninput=0\n\n[extra]\nx=z\n");
}

TEST_F(IniFileTest, MissingSectionIsAppendedAtTheEnd)
{
    const QString path = WriteRaw("[other]\r\na=1\r\n");
    IniFile ini(path);
    ini.WriteString("convert", "folder", "/f");
    ini.Save();
    EXPECT_EQ(ReadRaw(path), "[other]\na=1\n[convert]\nfolder=/f\n");
}

TEST_F(IniFileTest, AValueCannotAddLines)
{
    const QString path = PathOf("new.ini");
    IniFile ini(path);
    // The value is cut at its first line break. Written whole, it would start a section x and
    // plant an input key there.
    ini.WriteString("convert", "folder", "/a\n[x]\r\ninput=5");
    ini.Save();
    const IniFile reread(path);
    EXPECT_EQ(reread.ReadString("convert", "folder"), "/a");
    EXPECT_FALSE(reread.ReadString("convert", "input").has_value());
    EXPECT_EQ(ReadRaw(path), "[convert]\nfolder=/a\n");
}

TEST_F(IniFileTest, SaveThrowsWhenTheFileCannotBeWritten)
{
    // Tests may run as root, where permission bits stop nothing: a regular file as the parent
    // folder, or a folder that does not exist, fails for everyone.
    const QString plainFile = WriteRaw("[convert]\n");
    for (const QString& path : {plainFile + "/Clipora.ini", PathOf("missing/Clipora.ini")}) {
        IniFile ini(path);
        ini.WriteString("convert", "folder", "/x");
        EXPECT_THROW(ini.Save(), std::runtime_error) << path.toStdString();
    }
    // The failed save must not have touched the file that stood in the way.
    EXPECT_EQ(ReadRaw(plainFile), "[convert]\n");
}

// A folder cannot be opened as a file. Unlike a missing file, which reads as empty, this is
// reported, and already by the constructor.
TEST_F(IniFileTest, UnreadableFileThrows)
{
    EXPECT_THROW(IniFile{Dir.path()}, std::runtime_error);
}

}  // namespace
}  // namespace clipora
