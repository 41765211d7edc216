// The command line as the window receives it: what its edits would show, decided as a drop of the
// same files and addresses would be, and the requests a terminal is answered for.
#include "app/CommandLine.h"

#include "support/QtPrinters.h"

#include <QMap>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace clipora {
namespace {

const QString WorkingFolder = QStringLiteral("/home/me");
const QString PageAddress = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");

// The file system the cases see: anything not listed is missing.
EntryKind KindOnThisDisk(const QString& path)
{
    static const QMap<QString, EntryKind> entries = {
        {"/home/me/clip.mp4", EntryKind::File},
        {"/home/me/other.avi", EntryKind::File},
        {"/home/me/my clip 100%.mkv", EntryKind::File},
        {"/home/me/-odd.mp4", EntryKind::File},
        {"/films/ä.webm", EntryKind::File},
        {"/home/me/Videos", EntryKind::Folder},
    };
    return entries.value(path, EntryKind::Missing);
}

struct ArgumentsCase {
    const char* Name;
    QStringList Arguments;   // after the program's name
    CommandLineRequest Request = CommandLineRequest::OpenWindow;
    DropMeaning Meaning = DropMeaning::Refuse;   // for OpenWindow: what the window takes
    QString Text;                                 // the edit's text it takes, or the mistake
};

void PrintTo(const ArgumentsCase& c, std::ostream* out)
{
    *out << c.Name;
}

class CommandLineTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(CommandLineTest, GivesTheWindowWhatADropOfTheSameWouldGive)
{
    const ArgumentsCase& c = GetParam();
    const CommandLine line = ReadCommandLine(QStringList{"clipora"} + c.Arguments, WorkingFolder);
    ASSERT_EQ(line.Request, c.Request);
    if (c.Request == CommandLineRequest::Mistake) {
        EXPECT_EQ(line.Mistake, c.Text);
        return;
    }
    if (c.Request != CommandLineRequest::OpenWindow)
        return;
    DropSituation situation;
    situation.KindOf = KindOnThisDisk;
    const DropResult result = DecideDrop(line.Given, situation);
    EXPECT_EQ(result.Meaning, c.Meaning);
    EXPECT_EQ(result.Text, c.Text);
}

std::vector<ArgumentsCase> ArgumentsCases()
{
    using enum CommandLineRequest;
    using enum DropMeaning;
    return {
        {"Nothing", {}, OpenWindow, Refuse, ""},
        {"AFileByItsPath", {"/home/me/clip.mp4"}, OpenWindow, LocalFile, "/home/me/clip.mp4"},
        {"AFileFromTheWorkingFolder", {"clip.mp4"}, OpenWindow, LocalFile, "/home/me/clip.mp4"},
        {"AWindingPath", {"./Videos/../clip.mp4"}, OpenWindow, LocalFile, "/home/me/clip.mp4"},
        {"BlanksAndAPercentSign", {"my clip 100%.mkv"}, OpenWindow, LocalFile, "/home/me/my clip 100%.mkv"},
        {"AFileAddress", {"file:///films/%C3%A4.webm"}, OpenWindow, LocalFile, QString::fromUtf8("/films/ä.webm")},
        {"SeveralFilesMakeARow", {"other.avi", "/home/me/clip.mp4"}, OpenWindow, LocalFile,
         "\"/home/me/other.avi\" \"/home/me/clip.mp4\""},
        {"AWebAddress", {PageAddress}, OpenWindow, WatchPage, PageAddress},
        {"AFileFirstLeavesTheAddressOut", {"clip.mp4", PageAddress, "other.avi"}, OpenWindow, LocalFile,
         "\"/home/me/clip.mp4\" \"/home/me/other.avi\""},
        {"AnAddressFirstIsThePage", {PageAddress, "clip.mp4"}, OpenWindow, WatchPage, PageAddress},
        {"AMissingFile", {"gone.mp4"}, OpenWindow, Refuse, ""},
        {"AFolder", {"Videos"}, OpenWindow, Refuse, ""},
        {"ANameLikeAnOptionAfterTheDashes", {"--", "-odd.mp4"}, OpenWindow, LocalFile, "/home/me/-odd.mp4"},
        {"Help", {"--help"}, Help, Refuse, ""},
        {"HelpShort", {"-h"}, Help, Refuse, ""},
        {"HelpTheXWay", {"-help"}, Help, Refuse, ""},
        {"HelpAmongFiles", {"clip.mp4", "--help"}, Help, Refuse, ""},
        {"Version", {"--version"}, Version, Refuse, ""},
        {"VersionShort", {"-v"}, Version, Refuse, ""},
        {"AnUnknownOption", {"--bogus", "clip.mp4"}, Mistake, Refuse, "Unknown option 'bogus'."},
        {"AnUnknownShortOption", {"-x"}, Mistake, Refuse, "Unknown option 'x'."},
        {"AValueForAnOptionWithout", {"--version=2"}, Mistake, Refuse,
         "Unexpected value after '--version'."},
    };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest, ::testing::ValuesIn(ArgumentsCases()),
    [](const ::testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace clipora
