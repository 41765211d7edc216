// A yt-dlp is asked about itself once per file: the same file is not asked again, a new copy put
// in its place is, and one that does not answer gives nothing without holding the job.
#include "support/TestFiles.h"
#include "ytdlp/YtDlpFacts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace clipora {
namespace {

using namespace std::chrono_literals;

class YtDlpFactsTest : public testing::Test {
protected:
    // A yt-dlp that counts its runs in a file beside it.
    void MakeYtDlp(const QString& name, const QByteArray& version, const QByteArray& help, const QByteArray& extra = "")
    {
        test::MakeProgram(Folder.filePath(name),
                          "#!/bin/sh\necho run >> '" + QFile::encodeName(Folder.filePath("runs")) + "'\n" + extra +
                              "case \"$1\" in\n--version) echo '" + version + "' ;;\n--help) echo '" + help +
                              "' ;;\nesac\n");
    }

    int Runs() const
    {
        QFile file(Folder.filePath("runs"));
        return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
    }

    QTemporaryDir Folder;
};

TEST_F(YtDlpFactsTest, AskedOncePerFileAndAgainForANewCopy)
{
    MakeYtDlp("yt-dlp", "2023.03.04", "  --no-playlist");
    const QString path = Folder.filePath("yt-dlp");
    YtDlpFactsCache cache;
    EXPECT_FALSE(cache.Known(path).has_value());

    const YtDlpFacts first = cache.Facts(path);
    EXPECT_EQ(first.VersionLine, "2023.03.04");
    EXPECT_EQ(first.Release, QDate(2023, 3, 4));
    EXPECT_FALSE(first.KnowsJsRuntimes);
    EXPECT_EQ(Runs(), 2);
    EXPECT_EQ(cache.Facts(path).VersionLine, "2023.03.04");
    ASSERT_TRUE(cache.Known(path).has_value());
    EXPECT_EQ(Runs(), 2);

    // A fetched copy renamed over the old one.
    MakeYtDlp("new", "2026.12.01", "    --js-runtimes RUNTIME[:PATH]");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(Folder.filePath("new"), path));
    EXPECT_FALSE(cache.Known(path).has_value());
    const YtDlpFacts second = cache.Facts(path);
    EXPECT_EQ(second.Release, QDate(2026, 12, 1));
    EXPECT_TRUE(second.KnowsJsRuntimes);
    EXPECT_EQ(Runs(), 4);
}

TEST_F(YtDlpFactsTest, OneThatDoesNotAnswerInTimeGivesNothingAndIsNotAskedAgain)
{
    MakeYtDlp("yt-dlp", "2026.12.01", "--js-runtimes", "sleep 30\n");
    YtDlpFactsCache cache(300ms);
    const auto start = std::chrono::steady_clock::now();
    const YtDlpFacts facts = cache.Facts(Folder.filePath("yt-dlp"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(facts.VersionLine, "");
    EXPECT_FALSE(facts.Release.has_value());
    EXPECT_FALSE(facts.KnowsJsRuntimes);
    EXPECT_TRUE(cache.Known(Folder.filePath("yt-dlp")).has_value());
}

TEST_F(YtDlpFactsTest, AnExceptionFromIdleEndsTheQuestion)
{
    MakeYtDlp("yt-dlp", "2026.12.01", "--js-runtimes", "sleep 30\n");
    YtDlpFactsCache cache;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(cache.Facts(Folder.filePath("yt-dlp"), [] { throw std::runtime_error("stopped"); }), std::runtime_error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(cache.Known(Folder.filePath("yt-dlp")).has_value());
}

}  // namespace
}  // namespace clipora
