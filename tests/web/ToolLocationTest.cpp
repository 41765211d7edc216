// Where yt-dlp and deno are looked for: next to the program, Clipora's own copy, the search path;
// and which own tool folder is trusted with the copies.
#include "support/TestFiles.h"
#include "ytdlp/ToolFolderTrust.h"
#include "ytdlp/ToolLocation.h"
#include "ytdlp/YtDlp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace clipora {
namespace {

class ToolLocationTest : public testing::TestWithParam<const char*> {
protected:
    ToolLocationTest()
    {
        for (const char* folder : {"app", "own", "path"})
            QDir(Root.path()).mkdir(folder);
        // Private whatever the umask: only such a folder's copies are used.
        ::chmod(QFile::encodeName(Own()).constData(), 0700);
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

    test::MakeProgram(Path() + "/" + name);
    EXPECT_EQ(find(Own()), Path() + "/" + name);
    EXPECT_EQ(LocateTool(name, App(), Own(), Path()).Origin, ToolOrigin::SearchPath);

    // An own copy that cannot run is passed over.
    test::WriteTestFile(Own() + name, "#!/bin/sh\n");
    EXPECT_EQ(find(Own()), Path() + "/" + name);
    test::MakeProgram(Own() + name);
    EXPECT_EQ(find(Own()), Own() + name);
    EXPECT_EQ(LocateTool(name, App(), Own(), Path()).Origin, ToolOrigin::OwnCopy);
    // Without an own folder (no home at all), the search path.
    EXPECT_EQ(find(""), Path() + "/" + name);

    test::MakeProgram(App() + name);
    EXPECT_EQ(find(Own()), App() + name);
    EXPECT_EQ(LocateTool(name, App(), Own(), Path()).Origin, ToolOrigin::NextToProgram);
}

TEST_P(ToolLocationTest, AnOwnFolderOthersCanChangeIsPassedOver)
{
    const QString name = GetParam();
    const auto find = [&](const QString& own) {
        return name == "yt-dlp" ? FindYtDlp(App(), own, Path()) : FindDeno(App(), own, Path());
    };
    test::MakeProgram(Own() + name);
    test::MakeProgram(Path() + "/" + name);
    ASSERT_EQ(LocateTool(name, App(), Own(), Path()).Origin, ToolOrigin::OwnCopy);

    for (const mode_t mode : {0770, 0707}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(Own()).constData(), mode), 0);
        EXPECT_EQ(LocateTool(name, App(), Own(), Path()).Origin, ToolOrigin::SearchPath);
        EXPECT_EQ(find(Own()), Path() + "/" + name);
    }

    // The own folder's place taken by a link to a private folder holding a copy.
    ASSERT_TRUE(QDir().rename(Root.path() + "/own", Root.path() + "/real"));
    ASSERT_EQ(::chmod(QFile::encodeName(Root.path() + "/real").constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(Root.path() + "/real", Root.path() + "/own"));
    EXPECT_EQ(LocateTool(name, App(), Own(), Path()).Origin, ToolOrigin::SearchPath);
    EXPECT_EQ(find(Own()), Path() + "/" + name);
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolLocationTest, testing::Values("yt-dlp", "deno"));

struct TrustCase {
    const char* Name;
    // Puts something at `path` (a folder of the test's) and gives the path to judge.
    std::function<QString(const QString& path)> Arrange;
    FolderTrust Expected;
};

QString MakeFolder(const QString& path, mode_t mode)
{
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

QString MakeLink(const QString& path)
{
    MakeFolder(path + "-real", 0700);
    QFile::link(path + "-real", path);
    return path;
}

void PrintTo(const TrustCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ToolFolderTrustTest : public testing::TestWithParam<TrustCase> {
protected:
    QTemporaryDir Root;
};

TEST_P(ToolFolderTrustTest, OnlyTheUsersOwnFolderThatNoOneElseCanWriteIsTrusted)
{
    const QString path = GetParam().Arrange(Root.path() + "/Clipora");
    EXPECT_EQ(ToolFolderTrust(path), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Folders, ToolFolderTrustTest, testing::Values(
    TrustCase{"Private", [](const QString& p) { return MakeFolder(p, 0700); }, FolderTrust::Trusted},
    TrustCase{"ReadableByAll", [](const QString& p) { return MakeFolder(p, 0755); }, FolderTrust::Trusted},
    TrustCase{"WithTrailingSlash", [](const QString& p) { return MakeFolder(p, 0700) + "/"; }, FolderTrust::Trusted},
    TrustCase{"GroupWritable", [](const QString& p) { return MakeFolder(p, 0770); }, FolderTrust::Untrusted},
    TrustCase{"WritableByOthers", [](const QString& p) { return MakeFolder(p, 0703); }, FolderTrust::Untrusted},
    TrustCase{"StickyButWritableByAll", [](const QString& p) { return MakeFolder(p, 01777); }, FolderTrust::Untrusted},
    TrustCase{"LinkToAPrivateFolder", [](const QString& p) { return MakeLink(p); }, FolderTrust::Untrusted},
    TrustCase{"LinkWithTrailingSlash", [](const QString& p) { return MakeLink(p) + "/"; }, FolderTrust::Untrusted},
    TrustCase{"DanglingLink", [](const QString& p) { QFile::link(p + "-gone", p); return p; }, FolderTrust::Untrusted},
    TrustCase{"Missing", [](const QString& p) { return p; }, FolderTrust::Missing},
    TrustCase{"MissingWithItsParent", [](const QString& p) { return p + "/data/Clipora/"; }, FolderTrust::Missing},
    TrustCase{"AFile", [](const QString& p) {
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        return p;
    }, FolderTrust::NotAFolder}),
    [](const testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.Name); });

TEST(ToolFolderTrustOwnerTest, AFolderOfAnotherOwnerIsNotTrusted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    QTemporaryDir root;
    const QString folder = MakeFolder(root.path() + "/Clipora", 0700);
    ASSERT_EQ(ToolFolderTrust(folder), FolderTrust::Trusted);

    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);

    EXPECT_EQ(ToolFolderTrust(folder), FolderTrust::Untrusted);
}

TEST(ToolFolderTrustLineTest, NamesTheFolder)
{
    EXPECT_EQ(UntrustedToolFolderLine("/home/u/.local/share/Clipora/"),
              "Clipora's own tool folder /home/u/.local/share/Clipora/ can be changed by other users; its copies are "
              "not used.");
}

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
