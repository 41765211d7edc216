/*
 * Checks how the settings file is read and written, byte for byte, in its sections [convert],
 * [yt-dlp] and [options]. A test usually puts raw text into a file in a temporary folder, calls
 * one of the read or write functions on its path, and compares either the values read or the whole
 * text left behind. Reading is forgiving: a missing or unreadable file and a bad value give
 * defaults. Writing throws when it cannot be done, and it must leave alone whatever it was not
 * asked to change. The tables of cases run through parameterized fixtures that share the base
 * fixture's file helpers.
 */
#include "app/Settings.h"
#include "support/CookieSourcePrinter.h"
#include "support/MediaOptionsForTests.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace clipora {
namespace {

// GoogleTest builds a new fixture for each test and each table row, so each starts with an empty
// folder and no settings file until it writes one.
class SettingsTest : public testing::Test {
protected:
    QString IniPath() const { return Dir.filePath(SettingsFileName); }

    // Opening for writing alone empties an existing file, so the content replaces what was there.
    // The file is closed when the function ends, which puts the bytes on disk before the code
    // under test opens it.
    void WriteRaw(const QByteArray& content) const
    {
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Uses EXPECT because an ASSERT can leave only a function that returns nothing. A file that
    // cannot be opened therefore fails the test and gives empty bytes.
    QByteArray ReadRaw() const
    {
        QFile file(IniPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Deleted with everything in it when the fixture goes. Its own path also serves the tests as a
    // settings file that exists but cannot be read, since a folder cannot be opened as a file.
    QTemporaryDir Dir;
};

class FolderRoundTrip : public SettingsTest, public testing::WithParamInterface<const char*> {};

// The folder must come back as it was given, with no escaping in the file: what stands after
// "folder=" is the folder's own UTF-8 text.
TEST_P(FolderRoundTrip, FolderIsWrittenAndReadBackUnchanged)
{
    const QString folder = QString::fromUtf8(GetParam());
    WriteStoredSettings(IniPath(), folder, true, false);
    // The whole file is compared, so an added quote, escape or blank line would show. The input is
    // 0 because the local file is the one selected.
    EXPECT_EQ(ReadRaw(), "[convert]\nfolder=" + folder.toUtf8() + "\ninput=0\n");
    EXPECT_EQ(ReadStoredSettings(IniPath()).Folder, folder);

    // Replacing the value of an existing file round-trips as well.
    WriteStoredSettings(IniPath(), folder + "x", false, true);
    // By now the key holds the folder with an "x" behind it, so this write has to replace a value
    // that differs and bring back the first one.
    WriteStoredSettings(IniPath(), folder, false, true);
    EXPECT_EQ(ReadStoredSettings(IniPath()).Folder, folder);
}

// Characters that mean something elsewhere in such a file, or to a shell, are plain text inside a
// value: a semicolon or bracket after "folder=" starts no comment or section, "%HOME%" and "$USER"
// are not expanded, and the backslash followed by "n" stays two characters.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderRoundTrip,
    testing::Values("/home/user/My Videos", "/videos/a,b;c", "/films/\"quoted\" name", "C:\\Videos\\PSP",
                    "/home/jörg/Видео/映画", "/trailing/slash/", "C:\\trailing\\backslash\\", "",
                    "/with=equals", "; not a comment", "[not a section]", "%HOME%/$USER/\\n",
                    "\xEF\xBB\xBF/starts/with/a/byte/order/mark"));

// Stored is the exact text expected behind "folder=", with the added quotes where there are any.
struct QuotedFolderCase {
    const char* Folder;
    const char* Stored;
};

// A failing row names itself instead of printing its bytes.
void PrintTo(const QuotedFolderCase& c, std::ostream* out)
{
    *out << '"' << c.Folder << '"';
}

class QuotedFolder : public SettingsTest, public testing::WithParamInterface<QuotedFolderCase> {};

// Reading drops blanks and one pair of quotes around a value, so a folder that starts or ends
// with either is stored inside quotes.
TEST_P(QuotedFolder, IsStoredInQuotesAndReadBackUnchanged)
{
    const QString folder = QString::fromUtf8(GetParam().Folder);
    WriteStoredSettings(IniPath(), folder, true, false);
    // Reading back alone would not show how the value was protected, so the stored bytes are
    // checked first.
    EXPECT_EQ(ReadRaw(), QByteArray("[convert]\nfolder=") + GetParam().Stored + "\ninput=0\n");
    EXPECT_EQ(ReadStoredSettings(IniPath()).Folder, folder);
}

// The folder "/quoted" with its own quotes gets a second pair, and reading takes off just the
// outer one. The last two rows get none: a single quote, or one at the start without a partner at
// the end, is no pair, so reading leaves it alone and the value can be stored bare.
INSTANTIATE_TEST_SUITE_P(
    Folders, QuotedFolder,
    testing::Values(QuotedFolderCase{" /leading/blank", "\" /leading/blank\""},
                    QuotedFolderCase{"/trailing/blank\t ", "\"/trailing/blank\t \""},
                    QuotedFolderCase{" ", "\" \""},
                    QuotedFolderCase{"\"/quoted\"", "\"\"/quoted\"\""},
                    QuotedFolderCase{"'/single'", "\"'/single'\""},
                    QuotedFolderCase{"\"", "\""},
                    QuotedFolderCase{"\"/half", "\"/half"}));

// Blanks and tabs go on both sides of the equals sign and at the end of the line, while the blank
// inside "/a b" belongs to the name and stays.
TEST_F(SettingsTest, BlanksAroundTheStoredFolderAreDroppedOnReading)
{
    WriteRaw("[convert]\nfolder = \t/a b \t\n");
    EXPECT_EQ(ReadStoredSettings(IniPath()).Folder, "/a b");
}

// InputLine carries its own line end and is empty when the key is to be missing. Name becomes part
// of the test's name, so it may hold letters, digits and underscores but no blanks.
struct InputCase {
    const char* Name;
    QByteArray InputLine;
    bool PageInput;
};

// A failing row names itself instead of printing its bytes.
void PrintTo(const InputCase& c, std::ostream* out)
{
    *out << c.Name;
}

class InputKind : public SettingsTest, public testing::WithParamInterface<InputCase> {};

// The folder is checked along with the input: a value that is no integer falls back to the local
// file without spoiling the other key.
TEST_P(InputKind, ZeroOrNothingMeansLocalFileAnyOtherIntegerThePage)
{
    WriteRaw("[convert]\nfolder=/f\n" + GetParam().InputLine);
    const StoredSettings settings = ReadStoredSettings(IniPath());
    EXPECT_EQ(settings.PageInput, GetParam().PageInput);
    EXPECT_EQ(settings.Folder, "/f");
}

// The whole value has to be an integer, so "1abc", "1.5" and "1 ;x" count as nothing; the last one
// also shows that no comment can follow a value on its line. "$1" is read as hexadecimal 1 and
// gives the page, and a negative number does so too. Key names match in any letter case.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputKind,
    testing::Values(InputCase{"Zero", "input=0\n", false}, InputCase{"One", "input=1\n", true},
                    InputCase{"Seven", "input=7\n", true}, InputCase{"MinusOne", "input=-1\n", true},
                    InputCase{"Letters", "input=abc\n", false}, InputCase{"Empty", "input=\n", false},
                    InputCase{"Missing", "", false}, InputCase{"CapitalKey", "INPUT=1\n", true},
                    InputCase{"LeadingNumber", "input=1abc\n", false}, InputCase{"Fraction", "input=1.5\n", false},
                    InputCase{"CommentBehind", "input=1 ;x\n", false}, InputCase{"Hexadecimal", "input=$1\n", true},
                    InputCase{"HexadecimalZero", "input=0x0\n", false}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.Name); });

// No file is written first, as on a first start. The site has to be absent and not an empty text,
// so that a caller can tell that none was set.
TEST_F(SettingsTest, MissingFileGivesDefaults)
{
    const StoredSettings settings = ReadStoredSettings(IniPath());
    EXPECT_EQ(settings.Folder, QString());
    EXPECT_FALSE(settings.PageInput);
    EXPECT_FALSE(settings.Site.has_value());
}

// The path names a folder, which cannot be read as a file even by root. The reader gives defaults
// here and does not throw, unlike the writer.
TEST_F(SettingsTest, UnreadableFileGivesDefaults)
{
    const StoredSettings settings = ReadStoredSettings(Dir.path());
    EXPECT_EQ(settings.Folder, QString());
    EXPECT_FALSE(settings.PageInput);
}

// Two separate flags stand for the two inputs, so a row can also have both or neither selected.
struct WriteCase {
    const char* Name;
    bool OpenSelected;
    bool PageSelected;
    QByteArray Expected;   // after writing "/new" into "[convert]\nfolder=/old\ninput=5\n"
};

// A failing row names itself instead of printing its bytes.
void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << c.Name;
}

class InputWrite : public SettingsTest, public testing::WithParamInterface<WriteCase> {};

// The old input is 5, a value the writer does not produce itself, so a row shows whether the key
// was written or left alone.
TEST_P(InputWrite, WritesZeroForTheFileThenOneForThePage)
{
    WriteRaw("[convert]\nfolder=/old\ninput=5\n");
    WriteStoredSettings(IniPath(), "/new", GetParam().OpenSelected, GetParam().PageSelected);
    EXPECT_EQ(ReadRaw(), GetParam().Expected);
}

// With both selected the 1 for the page is what remains, as if written after the 0 for the file.
// With neither selected the old 5 stays, although the folder beside it is replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputWrite,
    testing::Values(WriteCase{"File", true, false, "[convert]\nfolder=/new\ninput=0\n"},
                    WriteCase{"Page", false, true, "[convert]\nfolder=/new\ninput=1\n"},
                    WriteCase{"Both", true, true, "[convert]\nfolder=/new\ninput=1\n"},
                    WriteCase{"Neither", false, false, "[convert]\nfolder=/new\ninput=5\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.Name); });

// Starting without a file, the write makes the section and puts its keys in a fixed order.
TEST_F(SettingsTest, NewFileHoldsFolderThenInput)
{
    WriteStoredSettings(IniPath(), "/videos/psp/", false, true);
    EXPECT_EQ(ReadRaw(), "[convert]\nfolder=/videos/psp/\ninput=1\n");
    const StoredSettings settings = ReadStoredSettings(IniPath());
    EXPECT_EQ(settings.Folder, "/videos/psp/");
    EXPECT_TRUE(settings.PageInput);
}

// The folder is written even when empty, but an input that nobody selected is left out of a new
// file, not stored as 0.
TEST_F(SettingsTest, NeitherInputWritesNoInputKey)
{
    WriteStoredSettings(IniPath(), "", false, false);
    EXPECT_EQ(ReadRaw(), "[convert]\nfolder=\n");
}

// A write edits the text and does not rebuild it: comments, unknown keys, blank lines and spacing
// have to survive, because people edit this file by hand.
TEST_F(SettingsTest, OtherSectionsKeysAndCommentsSurviveAWrite)
{
    WriteRaw("; kept\n[window]\nleft=3\n[convert]\n; folder of the results\nfolder=/old\n"
             "site=HTTP://Example.COM\nextra = 1\n\n[later]\nk=v\n");
    WriteStoredSettings(IniPath(), "/new", true, false);
    // The folder changes on its own line. The section had no input key, so one is added after its
    // last key, before the blank line that parts it from [later]. The site keeps its capitals,
    // although reading would lower them.
    EXPECT_EQ(ReadRaw(), "; kept\n[window]\nleft=3\n[convert]\n; folder of the results\nfolder=/new\n"
                         "site=HTTP://Example.COM\nextra = 1\ninput=0\n\n[later]\nk=v\n");
}

TEST_F(SettingsTest, WriteThrowsWhenTheFileCannotBeWritten)
{
    // As root, permission bits stop nothing; a regular file as the parent folder does.
    WriteRaw("[convert]\n");
    // The settings file itself is used as a folder here, so the path can be opened by no user at
    // all.
    EXPECT_THROW(WriteStoredSettings(IniPath() + "/" + SettingsFileName, "/x", true, false),
                 std::runtime_error);
    // Writing the settings does not create missing folders; the caller has to see to them
    // beforehand.
    EXPECT_THROW(WriteStoredSettings(Dir.filePath("no/such/folder/Clipora.ini"), "/x", true, false),
                 std::runtime_error);
}

// Lines follows the [convert] header, so a row may start another section of its own. An absent
// value in Expected means that no site counts as set.
struct SiteCase {
    const char* Name;
    QByteArray Lines;
    std::optional<QString> Expected;
};

// A failing row names itself instead of printing its bytes.
void PrintTo(const SiteCase& c, std::ostream* out)
{
    *out << c.Name;
}

class SiteKey : public SettingsTest, public testing::WithParamInterface<SiteCase> {};

// An empty site is given back as absent, so a caller needs to test for one state and not for two.
TEST_P(SiteKey, IsTrimmedAndLowerCasedAndEmptyCountsAsAbsent)
{
    WriteRaw("[convert]\n" + GetParam().Lines);
    EXPECT_EQ(ReadStoredSettings(IniPath()).Site, GetParam().Expected);
}

// Control characters at the ends are dropped like blanks. Lower-casing touches the letters A to Z
// alone: "VIDÉO" becomes "vidÉo", with its accented capital kept. A site key under [other] is not
// looked at.
INSTANTIATE_TEST_SUITE_P(
    Cases, SiteKey,
    testing::Values(SiteCase{"Missing", "folder=/f\n", std::nullopt},
                    SiteCase{"Empty", "site=\n", std::nullopt},
                    SiteCase{"Blank", "site= \t \n", std::nullopt},
                    SiteCase{"Capitals", "site=HTTP://127.0.0.1:8080\n", QString("http://127.0.0.1:8080")},
                    SiteCase{"Padded", "SITE =  https://Videos.Example \n", QString("https://videos.example")},
                    SiteCase{"ControlCharacters", "site=\x01https://a.b\x02\n", QString("https://a.b")},
                    SiteCase{"NonAsciiKept", "site=https://VIDÉO.example\n", QString("https://vidÉo.example")},
                    SiteCase{"OtherSection", "[other]\nsite=https://x.y\n", std::nullopt}),
    [](const testing::TestParamInfo<SiteCase>& info) { return std::string(info.param.Name); });

// The site is the user's to set by hand: a new file gets no such key, and an existing one is
// carried over letter for letter.
TEST_F(SettingsTest, SiteIsNeverWritten)
{
    WriteStoredSettings(IniPath(), "/f", true, false);
    EXPECT_FALSE(ReadRaw().contains("site"));

    WriteRaw("[convert]\nsite=HTTPS://Example.COM\n");
    WriteStoredSettings(IniPath(), "/f", false, true);
    // The two keys that were missing are added behind the site in their usual order, and the
    // site's line is untouched.
    EXPECT_EQ(ReadRaw(), "[convert]\nsite=HTTPS://Example.COM\nfolder=/f\ninput=1\n");
    EXPECT_EQ(ReadStoredSettings(IniPath()).Site, "https://example.com");
}

// Two different fallbacks meet here: a value that is no whole number above zero gives 100, while
// one that is too large gives the maximum. The size of a number must therefore not make it count
// as garbage.
TEST_F(SettingsTest, ThePlaylistLimitIsAWholeNumberAboveZeroElseOneHundredAndAtMostTheMaximum)
{
    // 2147483648 is one more than a 32-bit int can hold and still has to give the maximum, not the
    // default or a negative number. Leading zeros do not make a number large: eleven zeros are
    // zero and give 100. A long row of digits with an "x" behind it is no number, so it gives 100
    // as well.
    const std::vector<std::pair<QByteArray, int>> cases = {
        {"", 100}, {"playlistlimit=12\n", 12}, {"playlistlimit= 480 \n", 480}, {"playlistlimit=0\n", 100},
        {"playlistlimit=-5\n", 100}, {"playlistlimit=ten\n", 100}, {"playlistlimit=1.5\n", 100},
        // At most the maximum, however large the number: yt-dlp is asked for one entry more.
        {"playlistlimit=10000\n", MaxPlaylistLimit}, {"playlistlimit=10001\n", MaxPlaylistLimit},
        {"playlistlimit=2147483647\n", MaxPlaylistLimit}, {"playlistlimit=$7FFFFFFF\n", MaxPlaylistLimit},
        {"playlistlimit=2147483648\n", MaxPlaylistLimit}, {"playlistlimit=99999999999\n", MaxPlaylistLimit},
        {"playlistlimit=+000099999999999999999999\n", MaxPlaylistLimit},
        {"playlistlimit=\"99999999999\"\n", MaxPlaylistLimit},
        {"playlistlimit=-99999999999\n", 100}, {"playlistlimit=00000000000\n", 100},
        {"playlistlimit=99999999999x\n", 100}};
    // The rows with 10000 and 10001 sit on the two sides of this limit. With another maximum they
    // would no longer test its edge, so the test stops here.
    ASSERT_EQ(MaxPlaylistLimit, 10000);
    for (const auto& [lines, expected] : cases) {
        WriteRaw("[convert]\n" + lines);
        // The lines are printed with a failure because the cases of this loop have no names of
        // their own.
        EXPECT_EQ(ReadStoredSettings(IniPath()).PlaylistLimit, expected) << lines.toStdString();
    }
    WriteRaw("[convert]\n");
    WriteStoredSettings(IniPath(), "/f", true, false);
    EXPECT_FALSE(ReadRaw().contains("playlistlimit")) << "a limit is the user's to set, never the window's";
}

// How many files of a row convert at once: a whole number above zero lowers what the machine takes;
// anything else leaves it to the machine. Never written.
TEST_F(SettingsTest, TheParallelLimitIsAWholeNumberAboveZeroElseNone)
{
    // Zero stands for no limit set, so it is the result for a missing key, a zero, a negative
    // number and a text alike.
    const std::vector<std::pair<QByteArray, int>> cases = {
        {"", 0}, {"parallel=1\n", 1}, {"parallel= 3 \n", 3}, {"parallel=0\n", 0}, {"parallel=-2\n", 0},
        {"parallel=two\n", 0}, {"parallel=1.5\n", 0}, {"PARALLEL=4\n", 4}};
    for (const auto& [lines, expected] : cases) {
        WriteRaw("[convert]\n" + lines);
        EXPECT_EQ(ReadStoredSettings(IniPath()).Parallel, expected) << lines.toStdString();
    }
    WriteRaw("[convert]\nparallel=2\n");
    WriteStoredSettings(IniPath(), "/f", true, false);
    // The limit was put there by hand, and saving the folder and input must not remove or change
    // it.
    EXPECT_TRUE(ReadRaw().contains("parallel=2")) << "the window wrote over the user's limit";
}

// Content is the whole file with its section headers, since some rows are about the section's name
// or about keys in the wrong section.
struct YtDlpSettingsCase {
    const char* Name;
    QByteArray Content;
    bool Update;
    std::optional<QString> Releases;
    std::optional<QString> DenoReleases;
};

class YtDlpSection : public SettingsTest, public testing::WithParamInterface<YtDlpSettingsCase> {};

// The rules are those of the other sections: names of sections and keys match in any letter case,
// and blanks and one pair of quotes around a value are dropped.
TEST_P(YtDlpSection, IsReadWithTheFileRulesAndBlankAddressesCountAsNone)
{
    WriteRaw(GetParam().Content);
    const YtDlpSettings settings = ReadYtDlpSettings(IniPath());
    EXPECT_EQ(settings.UpdateRemembered, GetParam().Update);
    EXPECT_EQ(settings.Releases, GetParam().Releases);
    EXPECT_EQ(settings.DenoReleases, GetParam().DenoReleases);
}

// In the row with both mirrors the first address loses the blanks around it and the second its
// quotes, while the slash at the end of the first stays. An address of blanks alone counts as
// none, and "yes" is no number, so it does not turn updates on.
INSTANTIATE_TEST_SUITE_P(
    Cases, YtDlpSection,
    testing::Values(
        YtDlpSettingsCase{"Nothing", "[convert]\nfolder=/f\n", false, std::nullopt, std::nullopt},
        YtDlpSettingsCase{"Remembered", "[yt-dlp]\nupdate=1\n", true, std::nullopt, std::nullopt},
        YtDlpSettingsCase{"NotRemembered", "[yt-dlp]\nupdate=0\n", false, std::nullopt, std::nullopt},
        YtDlpSettingsCase{"Garbage", "[yt-dlp]\nupdate=yes\n", false, std::nullopt, std::nullopt},
        YtDlpSettingsCase{"Mirrors", "[YT-DLP]\nReleases = http://127.0.0.1:8080/y/ \ndenoreleases=\"http://m/d\"\n", false,
                          QString("http://127.0.0.1:8080/y/"), QString("http://m/d")},
        YtDlpSettingsCase{"BlankMirror", "[yt-dlp]\nreleases= \t\ndenoreleases=\n", false, std::nullopt, std::nullopt},
        // Addresses keep their letter case: a path on a mirror may need it.
        YtDlpSettingsCase{"CaseKept", "[yt-dlp]\nreleases=https://Mirror.example/YT/\n", false,
                          QString("https://Mirror.example/YT/"), std::nullopt},
        YtDlpSettingsCase{"OtherSection", "[convert]\nupdate=1\nreleases=http://x/\n", false, std::nullopt,
                          std::nullopt}),
    [](const testing::TestParamInfo<YtDlpSettingsCase>& info) { return std::string(info.param.Name); });

// Remembering sets one key. It has to work on a file that the window has already written, and also
// when it is the first to write.
TEST_F(SettingsTest, AYesIsRememberedKeepingEverythingElse)
{
    WriteRaw("[convert]\nfolder=/f\ninput=1\n[yt-dlp]\nreleases=http://m/y/\nupdate=0\n[later]\nk=v\n");
    RememberYtDlpUpdates(IniPath());
    // The 0 becomes 1 on its own line, and the sections before and after it stay as they were.
    EXPECT_EQ(ReadRaw(), "[convert]\nfolder=/f\ninput=1\n[yt-dlp]\nreleases=http://m/y/\nupdate=1\n[later]\nk=v\n");
    EXPECT_TRUE(ReadYtDlpSettings(IniPath()).UpdateRemembered);
    EXPECT_EQ(ReadStoredSettings(IniPath()).Folder, "/f");

    // A file of its own starts the section; the window's later write keeps it.
    ASSERT_TRUE(QFile::remove(IniPath()));
    RememberYtDlpUpdates(IniPath());
    WriteStoredSettings(IniPath(), "/g", true, false);
    // The section that was made first stays first: the later write adds [convert] behind it and
    // does not move anything.
    EXPECT_EQ(ReadRaw(), "[yt-dlp]\nupdate=1\n[convert]\nfolder=/g\ninput=0\n");
    EXPECT_TRUE(ReadYtDlpSettings(IniPath()).UpdateRemembered);
}

// The same split as for the other settings: a failed write throws, so that a yes which was not
// saved is noticed, and a failed read gives no consent and no mirror.
TEST_F(SettingsTest, YtDlpSectionOfAnUnwritableOrUnreadableFile)
{
    EXPECT_THROW(RememberYtDlpUpdates(Dir.filePath("no/such/folder/Clipora.ini")), std::runtime_error);
    const YtDlpSettings settings = ReadYtDlpSettings(Dir.path());
    EXPECT_FALSE(settings.UpdateRemembered);
    EXPECT_FALSE(settings.Releases.has_value());
}

// ---------------------------------------------------------------------------------------------
// Section [options]: the sound and subtitle choices.

TEST_F(SettingsTest, MediaOptionsAreWrittenAsTheirKeysAndReadBackKeepingEverythingElse)
{
    // The section begins with a comment and just one of its keys, between two other sections, so
    // the write has to replace one line, add three and leave the rest.
    WriteRaw("[convert]\nfolder=/f\ninput=1\n[options]\n; mine\nsound=fr\n[yt-dlp]\nupdate=1\n");
    MediaOptions options;
    options.Sound = "ja";
    options.Subtitles = SubtitleMode::Always;
    options.SubtitleLanguage = "de";
    options.EvenLoudness = true;
    WriteMediaOptions(IniPath(), options);
    // The sound changes where it stands, and the missing keys follow it in a fixed order, still
    // ahead of [yt-dlp]. The mode is stored as a word and the loudness as 0 or 1.
    EXPECT_EQ(ReadRaw(), "[convert]\nfolder=/f\ninput=1\n[options]\n; mine\nsound=ja\nsubtitles=always\n"
                         "subtitlelanguage=de\nevenloudness=1\n[yt-dlp]\nupdate=1\n");
    EXPECT_EQ(ReadMediaOptions(IniPath()), options);
    EXPECT_EQ(ReadStoredSettings(IniPath()).Folder, "/f");
    EXPECT_TRUE(ReadYtDlpSettings(IniPath()).UpdateRemembered);

    // The defaults are written as such, not left out: the file then says what a job takes.
    WriteMediaOptions(IniPath(), MediaOptions{});
    // A language that was not chosen is stored as an empty value, and the default subtitle mode as
    // "foreign". The old values "ja", "always" and "de" must be gone.
    EXPECT_TRUE(ReadRaw().contains("[options]\n; mine\nsound=\nsubtitles=foreign\nsubtitlelanguage=\nevenloudness=0\n"));
    EXPECT_EQ(ReadMediaOptions(IniPath()), MediaOptions{});
}

// For these options, too, a file that is missing or cannot be read is no error, but one that
// cannot be written is.
TEST_F(SettingsTest, MediaOptionsOfAMissingUnreadableOrUnwritableFile)
{
    EXPECT_EQ(ReadMediaOptions(IniPath()), MediaOptions{});
    EXPECT_EQ(ReadMediaOptions(Dir.path()), MediaOptions{});
    EXPECT_THROW(WriteMediaOptions(Dir.filePath("no/such/folder/Clipora.ini"), MediaOptions{}), std::runtime_error);
}

struct MediaOptionsCase {
    const char* Name;
    QByteArray Lines;   // below "[options]"
    MediaOptions Expected;
};

// A failing row names itself instead of printing its bytes.
void PrintTo(const MediaOptionsCase& c, std::ostream* out)
{
    *out << c.Name;
}

class MediaOptionsSection : public SettingsTest, public testing::WithParamInterface<MediaOptionsCase> {};

// The whole result is compared, so a row with one bad key also proves that the other fields came
// out as expected.
TEST_P(MediaOptionsSection, ReadsEachKeyAloneAndAnythingElseAsItsDefault)
{
    WriteRaw("[options]\n" + GetParam().Lines);
    EXPECT_EQ(ReadMediaOptions(IniPath()), GetParam().Expected);
}

// The default mode, needed where a row expects some other field to differ from its default.
constexpr SubtitleMode Foreign = SubtitleMode::Foreign;

// The loudness is stricter than the input key of [convert]: just 1 turns it on, and 2 or -1 read
// as off. Languages have to be codes, so "Japanese", "zz" and "und" give no language. In the row
// with bad keys among good ones, "often" and "xx" fall back while the sound "ja" and the loudness
// stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaOptionsSection,
    testing::Values(
        MediaOptionsCase{"Nothing", "", MediaOptions{}},
        MediaOptionsCase{"Everything", "sound=ja\nsubtitles=never\nsubtitlelanguage=en\nevenloudness=1\n",
                         Options("ja", SubtitleMode::Never, "en", true)},
        MediaOptionsCase{"CapitalWord", "subtitles=Always\n", Options("", SubtitleMode::Always, "", false)},
        MediaOptionsCase{"UnknownWord", "subtitles=sometimes\n", MediaOptions{}},
        MediaOptionsCase{"NumberForWord", "subtitles=1\n", MediaOptions{}},
        MediaOptionsCase{"EmptyWord", "subtitles=\n", MediaOptions{}},
        MediaOptionsCase{"NoLanguage", "sound=zz\n", MediaOptions{}},
        MediaOptionsCase{"Undetermined", "sound=und\nsubtitlelanguage=und\n", MediaOptions{}},
        MediaOptionsCase{"LanguageByName", "sound=Japanese\nsubtitlelanguage=english\n", MediaOptions{}},
        MediaOptionsCase{"WordForLanguage", "subtitlelanguage=always\n", MediaOptions{}},
        MediaOptionsCase{"LoudnessTwo", "evenloudness=2\n", MediaOptions{}},
        MediaOptionsCase{"LoudnessMinusOne", "evenloudness=-1\n", MediaOptions{}},
        MediaOptionsCase{"LoudnessWord", "evenloudness=yes\n", MediaOptions{}},
        MediaOptionsCase{"LoudnessZero", "evenloudness=0\nsound=de\n", Options("de", Foreign, "", false)},
        // One bad value spoils only its own key.
        MediaOptionsCase{"OneBadAmongGood", "sound=ja\nsubtitles=often\nsubtitlelanguage=xx\nevenloudness=1\n",
                         Options("ja", Foreign, "", true)},
        MediaOptionsCase{"OtherSection", "[convert]\nsound=ja\nevenloudness=1\n", MediaOptions{}}),
    [](const testing::TestParamInfo<MediaOptionsCase>& info) { return std::string(info.param.Name); });

struct CookiesCase {
    const char* Name;
    QByteArray Lines;   // below "[options]"
    CookieSource Expected;
};

// A failing row names itself instead of printing its bytes.
void PrintTo(const CookiesCase& c, std::ostream* out)
{
    *out << c.Name;
}

class CookiesKey : public SettingsTest, public testing::WithParamInterface<CookiesCase> {};

// Beyond reading, each row is saved again and read once more, so a value that changes between the
// two forms is caught.
TEST_P(CookiesKey, IsNoneABrowserOrAnAbsolutePathAndAnythingElseNone)
{
    WriteRaw("[convert]\nfolder=/f\n[options]\nsound=ja\n" + GetParam().Lines);
    const CookieSource read = ReadCookieSource(IniPath());
    EXPECT_EQ(read, GetParam().Expected);
    // The other keys of the section read as they would without it.
    EXPECT_EQ(ReadMediaOptions(IniPath()).Sound, "ja");

    // Saved as read, the file holds the one form (under the key as it was spelt), which reads the same.
    WriteOptions(IniPath(), ReadMediaOptions(IniPath()), read);
    // Both sides are lowered because the key keeps its old spelling, as "COOKIES" in one row. The
    // line ends around the text make it match a whole line, so "cookies=" with nothing behind it
    // is not met by a longer value. Letter case in a path is left to the exact comparison below.
    EXPECT_TRUE(ReadRaw().toLower().contains(("\ncookies=" + StoredText(read).toUtf8() + "\n").toLower()))
        << ReadRaw().toStdString();
    EXPECT_EQ(ReadCookieSource(IniPath()), read);
}

// A default CookieSource means that no cookies are taken. A missing key, an empty one and a
// refused value all have to equal it.
const CookieSource NoCookies;

// A value has to be a known browser's bare name or a path that begins with a slash; "/firefox" is
// therefore a file and "cookies.txt" is nothing. A word with something added, such as
// "firefox:default", is refused whole and not cut down to the browser. The row with NUL bytes
// needs QByteArrayLiteral, because a plain string would end at the first of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, CookiesKey,
    testing::Values(
        CookiesCase{"Missing", "", NoCookies},
        CookiesCase{"Empty", "cookies=\n", NoCookies},
        CookiesCase{"Firefox", "cookies=firefox\n", BrowserCookies("firefox")},
        CookiesCase{"Chromium", "cookies=chromium\n", BrowserCookies("chromium")},
        CookiesCase{"Chrome", "cookies=chrome\n", BrowserCookies("chrome")},
        CookiesCase{"Brave", "cookies=brave\n", BrowserCookies("brave")},
        CookiesCase{"Edge", "cookies=edge\n", BrowserCookies("edge")},
        CookiesCase{"Opera", "cookies=opera\n", BrowserCookies("opera")},
        CookiesCase{"Vivaldi", "cookies=vivaldi\n", BrowserCookies("vivaldi")},
        // Letter case does not count, as for the other words of the section; blanks and quotes go.
        CookiesCase{"CapitalBrowser", "COOKIES = Firefox \n", BrowserCookies("firefox")},
        CookiesCase{"QuotedBrowser", "cookies=\"brave\"\n", BrowserCookies("brave")},
        CookiesCase{"File", "cookies=/home/me/cookies.txt\n", FileCookies("/home/me/cookies.txt")},
        // A path keeps its letters, blanks inside it and a browser's name as its own.
        CookiesCase{"FileKeepsItsCase", "cookies=/home/Me/My Cookies.TXT\n", FileCookies("/home/Me/My Cookies.TXT")},
        CookiesCase{"FileNamedLikeABrowser", "cookies=/firefox\n", FileCookies("/firefox")},
        CookiesCase{"QuotedFile", "cookies=\"/a b/c.txt\"\n", FileCookies("/a b/c.txt")},
        // What yt-dlp's own option would take beyond a plain name, or no browser of Linux.
        CookiesCase{"Profile", "cookies=firefox:default\n", NoCookies},
        CookiesCase{"Keyring", "cookies=chrome+gnomekeyring\n", NoCookies},
        CookiesCase{"Safari", "cookies=safari\n", NoCookies},
        CookiesCase{"UnknownWord", "cookies=netscape\n", NoCookies},
        CookiesCase{"AnOption", "cookies=--exec=rm\n", NoCookies},
        CookiesCase{"RelativePath", "cookies=cookies.txt\n", NoCookies},
        CookiesCase{"HomePath", "cookies=~/cookies.txt\n", NoCookies},
        CookiesCase{"DotPath", "cookies=./cookies.txt\n", NoCookies},
        CookiesCase{"WindowsPath", "cookies=C:\\Users\\me\\cookies.txt\n", NoCookies},
        // No file has a name with a NUL, nor one this file could hold written back (a CR or LF).
        CookiesCase{"FileWithANul", QByteArrayLiteral("cookies=/home/me/Downlbo\0\0o.txt\n"), NoCookies},
        CookiesCase{"FileWithACarriageReturn", "cookies=/home/me/a\rb.txt\n", NoCookies},
        CookiesCase{"FileWithACarriageReturnBeforeOtherBytes", "cookies=/home/me/a]\r\xC9\n", NoCookies},
        CookiesCase{"OtherSection", "[convert]\ncookies=firefox\n", NoCookies}),
    [](const testing::TestParamInfo<CookiesCase>& info) { return std::string(info.param.Name); });

// Saves the media options and the cookies in one write, into a section that already holds a key of
// each kind.
TEST_F(SettingsTest, TheOptionsAreSavedTogetherKeepingEverythingElse)
{
    WriteRaw("[convert]\nfolder=/f\n[options]\n; mine\nsound=fr\ncookies=edge\n[yt-dlp]\nupdate=1\n");
    const MediaOptions media = Options("ja", SubtitleMode::Never, "", false);
    WriteOptions(IniPath(), media, FileCookies("/home/me/cookies.txt"));
    // The cookies keep their place behind the sound because that line was there before, and the
    // three missing keys come after it.
    EXPECT_EQ(ReadRaw(), "[convert]\nfolder=/f\n[options]\n; mine\nsound=ja\ncookies=/home/me/cookies.txt\n"
                         "subtitles=never\nsubtitlelanguage=\nevenloudness=0\n[yt-dlp]\nupdate=1\n");
    EXPECT_EQ(ReadMediaOptions(IniPath()), media);
    EXPECT_EQ(ReadCookieSource(IniPath()), FileCookies("/home/me/cookies.txt"));

    // None is written as such; the media options alone leave the cookies as they were.
    WriteOptions(IniPath(), media, {});
    // An empty value replaces the path, so the choice of no cookies is stored and the old file is
    // not used again.
    EXPECT_TRUE(ReadRaw().contains("\ncookies=\n"));
    WriteRaw("[options]\ncookies=vivaldi\n");
    WriteMediaOptions(IniPath(), media);
    // WriteMediaOptions knows nothing of the cookies, so it must not clear a choice that it was
    // not given.
    EXPECT_EQ(ReadCookieSource(IniPath()), BrowserCookies("vivaldi"));

    EXPECT_EQ(ReadCookieSource(Dir.path()), CookieSource{});
    EXPECT_THROW(WriteOptions(Dir.filePath("no/such/folder/Clipora.ini"), media, {}), std::runtime_error);
}

// The first form is both an input and the expected result, so a code that is already in its kept
// form has to pass through unchanged.
struct LanguageFormCase {
    const char* Name;
    const char* Forms[3];   // as the file may hold them; the first is the one kept
};

class LanguageForms : public SettingsTest, public testing::WithParamInterface<LanguageFormCase> {};

// Both language keys are given the same form, which shows that they are read by the same rule.
TEST_P(LanguageForms, EveryFormOfALanguageReadsAsItsOneCode)
{
    const QString kept = GetParam().Forms[0];
    for (const char* form : GetParam().Forms) {
        SCOPED_TRACE(form);
        WriteRaw(QByteArray("[options]\nsound=") + form + "\nsubtitlelanguage=" + form + "\n");
        const MediaOptions options = ReadMediaOptions(IniPath());
        EXPECT_EQ(options.Sound, kept);
        EXPECT_EQ(options.SubtitleLanguage, kept);
        // Written back, the file holds the one form.
        WriteMediaOptions(IniPath(), options);
        // The test reads "JA", for example, and the file then holds "sound=ja": saving settles the
        // spelling, and the next pass starts by replacing the whole file.
        EXPECT_TRUE(ReadRaw().contains("\nsound=" + kept.toUtf8() + "\n"));
    }
}

// "en-US" loses its region and reads as "en", and the blanks around " haw " are dropped before the
// code is looked up. Capitals count as the same code for two letters and for three.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageForms,
    testing::Values(LanguageFormCase{"Japanese", {"ja", "jpn", "JA"}},
                    LanguageFormCase{"English", {"en", "eng", "en-US"}},
                    // Both three-letter forms: the bibliographic and the terminological.
                    LanguageFormCase{"German", {"de", "ger", "deu"}},
                    LanguageFormCase{"French", {"fr", "fre", "fra"}},
                    // A language without a two-letter code keeps its three letters.
                    LanguageFormCase{"Hawaiian", {"haw", "HAW", " haw "}}),
    [](const testing::TestParamInfo<LanguageFormCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace clipora
