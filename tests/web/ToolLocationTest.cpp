// Where yt-dlp and deno are looked for: next to the program, Clipora's own copy, the search path.
#include "ytdlp/ToolLocation.h"
#include "ytdlp/YtDlp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace clipora {
namespace {

void MakeProgram(const QString& path, bool executable = true)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                   : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

class ToolLocationTest : public testing::TestWithParam<const char*> {
protected:
    ToolLocationTest()
    {
        for (const char* folder : {"app", "own", "path"})
            QDir(Root.path()).mkdir(folder);
    }
    QString App() const { return Root.path() + "/app/"; }
    QString Own() const { return Root.path() + "/own/"; }
    QString Path() const { return Root.path() + "/path"; }

    QTemporaryDir Root;
};

TEST_P(ToolLocationTest, NextToTheProgramThenTheOwnCopyThenTheSearchPath)
{
    const QString name = GetParam();
    const auto find = [&](const QString& own) {
        return name == "yt-dlp" ? FindYtDlp(App(), own, Path()) : FindDeno(App(), own, Path());
    };
    EXPECT_EQ(find(Own()), "");
    EXPECT_EQ(LocateTool(name, App(), Own(), Path()).Origin, ToolOrigin::None);

    MakeProgram(Path() + "/" + name);
    EXPECT_EQ(find(Own()), Path() + "/" + name);
    EXPECT_EQ(LocateTool(name, App(), Own(), Path()).Origin, ToolOrigin::SearchPath);

    // An own copy that cannot run is passed over.
    MakeProgram(Own() + name, false);
    EXPECT_EQ(find(Own()), Path() + "/" + name);
    MakeProgram(Own() + name);
    EXPECT_EQ(find(Own()), Own() + name);
    EXPECT_EQ(LocateTool(name, App(), Own(), Path()).Origin, ToolOrigin::OwnCopy);
    // Without an own folder (no home at all), the search path.
    EXPECT_EQ(find(""), Path() + "/" + name);

    MakeProgram(App() + name);
    EXPECT_EQ(find(Own()), App() + name);
    EXPECT_EQ(LocateTool(name, App(), Own(), Path()).Origin, ToolOrigin::NextToProgram);
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolLocationTest, testing::Values("yt-dlp", "deno"));

TEST(OwnToolFolderTest, FollowsXdgDataHomeElseHome)
{
    struct Case {
        QString DataHome;
        QString Home;
        QString Expected;
    };
    const std::vector<Case> cases = {
        {"/data", "/home/u", "/data/Clipora/"},
        {"/data//", "/home/u", "/data/Clipora/"},
        {"", "/home/u", "/home/u/.local/share/Clipora/"},
        {"relative/data", "/home/u/", "/home/u/.local/share/Clipora/"},
        {"", "", ""},
        {"relative", "also/relative", ""},
        {"/", "/home/u", "/Clipora/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.DataHome + " | " + c.Home).toStdString());
        EXPECT_EQ(OwnToolFolder(c.DataHome, c.Home), c.Expected);
    }
}

}  // namespace
}  // namespace clipora
