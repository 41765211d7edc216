#include "app/SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clipora {
namespace {

struct LocationCase {
    const char* Name;
    const char* AppFolder;
    bool Writable;
    const char* ConfigHome;   // XDG_CONFIG_HOME, "" when unset
    const char* Home;
    const char* Expected;
};

// A failing row names itself instead of printing its bytes.
void PrintTo(const LocationCase& c, std::ostream* out)
{
    *out << c.Name;
}

class SettingsLocation : public testing::TestWithParam<LocationCase> {};

TEST_P(SettingsLocation, ChoosesTheFileFromTheProgramFolderAndTheEnvironment)
{
    const LocationCase& c = GetParam();
    EXPECT_EQ(SettingsFilePath(QString::fromUtf8(c.AppFolder), c.Writable, QString::fromUtf8(c.ConfigHome),
                               QString::fromUtf8(c.Home)),
              QString::fromUtf8(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLocation,
    testing::Values(
        // A folder the user may write keeps its file, whatever the environment says.
        LocationCase{"BuildFolder", "/home/ann/clipora/build/bin/", true, "", "/home/ann",
                     "/home/ann/clipora/build/bin/Clipora.ini"},
        LocationCase{"BuildFolderWithConfigHome", "/home/ann/clipora/build/bin/", true, "/home/ann/.cfg",
                     "/home/ann", "/home/ann/clipora/build/bin/Clipora.ini"},
        // Root owns its build folder, and writing there succeeds.
        LocationCase{"RootInItsBuildFolder", "/root/clipora/build/release/bin/", true, "", "/root",
                     "/root/clipora/build/release/bin/Clipora.ini"},
        // The installed folder, for an ordinary user.
        LocationCase{"InstalledConfigHomeUnset", "/usr/lib/clipora/", false, "", "/home/ann",
                     "/home/ann/.config/Clipora/Clipora.ini"},
        LocationCase{"InstalledConfigHomeSet", "/usr/lib/clipora/", false, "/home/ann/.cfg", "/home/ann",
                     "/home/ann/.cfg/Clipora/Clipora.ini"},
        LocationCase{"ConfigHomeWithTrailingSlashes", "/usr/lib/clipora/", false, "/home/ann/.cfg//",
                     "/home/ann", "/home/ann/.cfg/Clipora/Clipora.ini"},
        LocationCase{"HomeWithTrailingSlash", "/usr/lib/clipora/", false, "", "/home/ann/",
                     "/home/ann/.config/Clipora/Clipora.ini"},
        LocationCase{"HomeIsTheRoot", "/usr/lib/clipora/", false, "", "/", "/.config/Clipora/Clipora.ini"},
        LocationCase{"ConfigHomeWithoutHome", "/usr/lib/clipora/", false, "/var/cfg", "",
                     "/var/cfg/Clipora/Clipora.ini"},
        // A relative XDG_CONFIG_HOME is not valid and is ignored.
        LocationCase{"RelativeConfigHome", "/usr/lib/clipora/", false, ".cfg", "/home/ann",
                     "/home/ann/.config/Clipora/Clipora.ini"},
        LocationCase{"BlanksAndNonAscii", "/usr/lib/clipora/", false, "", "/home/Zoë Ünal",
                     "/home/Zoë Ünal/.config/Clipora/Clipora.ini"},
        // Nowhere better: the program folder, where writing fails as it always has.
        LocationCase{"NoHomeAtAll", "/usr/lib/clipora/", false, "", "", "/usr/lib/clipora/Clipora.ini"},
        LocationCase{"RelativeHomeOnly", "/usr/lib/clipora/", false, "cfg", "home",
                     "/usr/lib/clipora/Clipora.ini"}),
    [](const testing::TestParamInfo<LocationCase>& info) { return std::string(info.param.Name); });

// Runs `check` in a child process as the user "nobody" when the test runs as root (who may write
// every folder), or as the test's own user otherwise; gives the child's answer.
bool AsOrdinaryUser(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t Nobody = 65534;
        constexpr gid_t NoGroup = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(NoGroup, NoGroup, NoGroup) != 0 ||
            ::setresuid(Nobody, Nobody, Nobody) != 0)
            ::_exit(2);
        ::_exit(check() ? 1 : 0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become an ordinary user";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(FolderCanBeWritten, TellsTheUsersOwnFolderFromOneSheMayOnlyRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    EXPECT_TRUE(FolderCanBeWritten(folder));
    // Asking leaves nothing behind.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

    // A folder open to all, so that the child's "no" below is about the folder, not about itself.
    const QString open = dir.path() + "/open/";
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_TRUE(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    // Like the installed program folder: readable and searchable by all, written by its owner only
    // (by nobody, when the test is not root).
    const auto ownerWrites = ::geteuid() == 0 ? QFile::WriteOwner : QFile::Permissions();
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | ownerWrites | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther));
    EXPECT_TRUE(AsOrdinaryUser([&] { return FolderCanBeWritten(open); }));
    EXPECT_FALSE(AsOrdinaryUser([&] { return FolderCanBeWritten(folder); }));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(FolderCanBeWritten, MissingFolderOrAFileIsNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(FolderCanBeWritten(dir.path() + "/missing/"));
    EXPECT_FALSE(FolderCanBeWritten(QString()));
    QFile file(dir.path() + "/plain");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(FolderCanBeWritten(dir.path() + "/plain/"));
}

TEST(MakeSettingsFolder, CreatesEveryMissingLevelPrivateToTheUser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString top = dir.path() + "/config";
    ASSERT_TRUE(MakeSettingsFolder(top + "/Clipora/Clipora.ini"));
    for (const QString& folder : {top, top + "/Clipora"}) {
        SCOPED_TRACE(folder.toStdString());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
    // Only folders: the file comes from writing the settings.
    EXPECT_FALSE(QFileInfo::exists(top + "/Clipora/Clipora.ini"));

    // Existing folders keep their modes.
    ASSERT_TRUE(QFile::setPermissions(top, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther));
    EXPECT_TRUE(MakeSettingsFolder(top + "/Clipora/Clipora.ini"));
    EXPECT_TRUE(QFileInfo(top).permission(QFile::ReadOther));
}

TEST(MakeSettingsFolder, FailsWhereAFileStandsInTheWay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.path() + "/config");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(MakeSettingsFolder(dir.path() + "/config/Clipora/Clipora.ini"));
    EXPECT_FALSE(MakeSettingsFolder(dir.path() + "/config/Clipora.ini"));
}

}  // namespace
}  // namespace clipora
