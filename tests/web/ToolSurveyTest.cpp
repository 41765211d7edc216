// What a job finds of the tools when Clipora's own tool folder is or is not to be trusted: the
// copies of an untrusted folder are passed over, and the survey names the folder so the job can
// say so once.
#include "tools/ToolSurvey.h"

#include "support/TestFiles.h"
#include "support/ToolFetchFixture.h"
#include "ytdlp/ToolFolderTrust.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace clipora {
namespace {

enum class OwnFolder { Private, GroupWritable, Link, Missing };

void PrintTo(OwnFolder folder, std::ostream* out)
{
    const char* names[] = {"Private", "GroupWritable", "Link", "Missing"};
    *out << names[static_cast<int>(folder)];
}

class ToolSurveyTest : public testing::TestWithParam<OwnFolder> {
protected:
    ToolSurveyTest()
    {
        QDir(Root.path()).mkdir("app");
        QDir(Root.path()).mkdir("path");
    }

    QString Own() const { return Root.path() + "/own/"; }

    // Clipora's own folder with a yt-dlp and a deno in it, arranged as `folder` says.
    void ArrangeOwnFolder(OwnFolder folder)
    {
        if (folder == OwnFolder::Missing)
            return;
        const QString real = folder == OwnFolder::Link ? Root.path() + "/real" : Root.path() + "/own";
        ASSERT_TRUE(QDir().mkdir(real));
        ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), folder == OwnFolder::GroupWritable ? 0770 : 0700), 0);
        for (const char* name : {"yt-dlp", "deno"})
            test::MakeProgram(real + "/" + name, test::FakeTool("2026.12.01"));
        if (folder == OwnFolder::Link) {
            ASSERT_TRUE(QFile::link(real, Root.path() + "/own"));
        }
    }

    QTemporaryDir Root;
    YtDlpFactsCache Cache;
    std::atomic<bool> Cancelled{false};
};

TEST_P(ToolSurveyTest, AnUntrustedOwnFolderIsNamedAndItsCopiesAreNotUsed)
{
    const OwnFolder folder = GetParam();
    ArrangeOwnFolder(folder);
    const bool used = folder == OwnFolder::Private;
    const bool refused = folder == OwnFolder::GroupWritable || folder == OwnFolder::Link;

    const ToolSurvey survey = SurveyTools({Root.path() + "/app/", Own(), Root.path() + "/path"}, Cache, Cancelled);

    EXPECT_EQ(survey.YtDlp.Origin, used ? ToolOrigin::OwnCopy : ToolOrigin::None);
    EXPECT_EQ(survey.Deno.Origin, used ? ToolOrigin::OwnCopy : ToolOrigin::None);
    EXPECT_EQ(survey.YtDlp.Path, used ? Own() + "yt-dlp" : QString());
    EXPECT_EQ(survey.Facts.VersionLine, used ? QString("2026.12.01") : QString());
    EXPECT_EQ(survey.OwnYtDlpChecked.has_value(), used);
    EXPECT_EQ(survey.RefusedOwnFolder, refused ? Own() : QString());
}

INSTANTIATE_TEST_SUITE_P(Folders, ToolSurveyTest,
                         testing::Values(OwnFolder::Private, OwnFolder::GroupWritable, OwnFolder::Link,
                                         OwnFolder::Missing));

TEST(ToolSurveyWithoutOwnFolderTest, NothingIsRefusedWhereThereIsNoOwnFolder)
{
    QTemporaryDir root;
    YtDlpFactsCache cache;
    const std::atomic<bool> cancelled{false};

    const ToolSurvey survey = SurveyTools({root.path() + "/", QString(), root.path()}, cache, cancelled);

    EXPECT_EQ(survey.YtDlp.Origin, ToolOrigin::None);
    EXPECT_EQ(survey.RefusedOwnFolder, QString());
}

}  // namespace
}  // namespace clipora
