// The row without a window: a page that is a playlist gives its entries in its place, in the list's
// order, each with its header; what the record of the folder has is skipped; a record that cannot
// be read is said once and left alone. yt-dlp is a small script that lists the page and downloads
// each entry as the real one prints; FFmpeg is the fake converter.
#include "jobs/ConvertedRecord.h"
#include "jobs/RowQueue.h"
#include "support/EventLoop.h"
#include "support/LocalHttpServer.h"
#include "support/ProcessChecks.h"
#include "support/TestFiles.h"
#include "support/ToolFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace clipora {
namespace {

using namespace std::chrono_literals;

class RowQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every address yt-dlp is given is written down, in the order it was given.
        const QString ytDlp = Tools.Path() + "yt-dlp";
        test::WriteTestFile(ytDlp, (QStringLiteral("#!/bin/sh\n"
                                                   "out=''; prev=''\n"
                                                   "for a in \"$@\"; do [ \"$prev\" = -o ] && out=\"$a\"; prev=\"$a\"; last=\"$a\"; done\n"
                                                   "echo \"$last\" >> '%1'\n"
                                                   "case \"$last\" in\n"
                                                   "*/list)\n"
                                                   "  for n in 3 1 2; do\n"
                                                   "    printf '[clipora-entry] {\"_type\": \"url\", \"url\": \"https://site.example/v/%s\", "
                                                   "\"id\": \"v%s\", \"title\": \"Video\\\\u202e %s\"}\\n' $n $n $n\n"
                                                   "  done\n"
                                                   "  echo '[clipora-playlist] {\"title\": \"Feed\", \"playlist_count\": 3}' ;;\n"
                                                   "*)\n"
                                                   "  n=\"${last##*/}\"; file=\"${out%%%%.%%(ext)s}.mp4\"\n"
                                                   "  printf 'd' > \"$file\"\n"
                                                   "  echo \"[clipora-title] \\\"Clip $n\\\"\"\n"
                                                   "  echo \"[clipora-file] \\\"$file\\\"\" ;;\n"
                                                   "esac\n")
                                        .arg(Asked()))
                                   .toUtf8());
        ASSERT_TRUE(QFile::setPermissions(ytDlp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        Tools.SetPlan("clipora-probe", "exit 2\n");
        Tools.SetPlan("ffmpeg", "output 100\n");

        JobEnvironment environment;
        environment.AppFolder = Tools.Path();
        environment.YtDlpSearchPath.clear();
        environment.OwnToolFolder.clear();
        environment.RecordFolder = Records.path() + "/";
        Queue = std::make_unique<RowQueue>(environment);
        const auto append = [this](const QString& line) { Log << line; };
        QObject::connect(Queue.get(), &RowQueue::LogAppended, append);
        ConversionJob& job = Queue->Job();
        QObject::connect(&job, &ConversionJob::LogAppended, append);
        QObject::connect(&job, &ConversionJob::LogLastReplaced, [this](const QString& line) {
            if (!Log.isEmpty())
                Log.last() = line;
        });
        QObject::connect(Queue.get(), &RowQueue::Ended, [this](const RowEnd& end) { Ends << end; });
    }

    QString Asked() const { return Reports.path() + "/asked"; }
    QString OutFolder() const { return Output.path() + "/"; }

    // Converts the page addresses `pages` as one row, and waits for its end.
    bool ConvertPages(const QStringList& pages)
    {
        Log.clear();
        Ends.clear();
        QFile::remove(Asked());
        if (!Queue->Start(pages, true, Output.path(), [this] {
                JobRequest request;
                request.PageInput = true;
                request.Site = QString::fromStdString(Server.Url(""));
                request.PlaylistLimit = 100;
                return request;
            }))
            return false;
        return test::RunUntil([&] { return !Ends.isEmpty(); }, 30000);
    }

    QStringList AskedAddresses() const
    {
        QStringList asked = QString::fromUtf8(test::ReadAll(Asked())).split('\n');
        asked.removeAll(QString());
        return asked;
    }

    test::ToolFolder Tools;
    QTemporaryDir Output;
    QTemporaryDir Records;
    QTemporaryDir Reports;
    // A page of today: none of the old markers, so it goes to yt-dlp.
    test::LocalHttpServer Server{[](const test::ReceivedRequest&, test::ServerConnection& c) {
        c.Send(test::Response(200, "OK", {"Content-Type: text/html"}, "<html>a feed</html>"));
    }};
    std::unique_ptr<RowQueue> Queue;
    QStringList Log;
    QList<RowEnd> Ends;
};

TEST_F(RowQueueTest, APlaylistsEntriesAreConvertedInItsOrderEachWithItsHeader)
{
    const QString list = QString::fromStdString(Server.Url("/list"));
    ASSERT_TRUE(ConvertPages({list}));

    const QStringList expected = {
        "Connecting to 127.0.0.1.", "Read bytes: 0kb / 0kb ...", "Downloading with yt-dlp ...",
        "Playlist: Feed, 3 videos.", "",
        // The titles come as the site wrote them, less what would turn the log line around.
        "File 1 of 3: Video 3", "Downloading with yt-dlp ...", "Start convert video ...", "",
        "Output video file: " + OutFolder() + "Clip 3.mp4",
        "File 2 of 3: Video 1", "Downloading with yt-dlp ...", "Start convert video ...", "",
        "Output video file: " + OutFolder() + "Clip 1.mp4",
        "File 3 of 3: Video 2", "Downloading with yt-dlp ...", "Start convert video ...", "",
        "Output video file: " + OutFolder() + "Clip 2.mp4",
        "Converted 3 of 3 files."};
    EXPECT_EQ(Log, expected) << Log.join(" | ").toStdString();
    EXPECT_EQ(AskedAddresses(), (QStringList{list, "https://site.example/v/3", "https://site.example/v/1",
                                             "https://site.example/v/2"}));
    ASSERT_EQ(Ends.size(), 1);
    EXPECT_TRUE(Ends.first().Several);
    EXPECT_EQ(Ends.first().Outcome, JobOutcome::Converted);
    EXPECT_TRUE(test::RunUntil([] { return test::ChildrenOfThisProcess().isEmpty(); }, 10000));

    // Again into the same folder: what the record has, and is still there, is skipped; a file
    // deleted since is converted again.
    ASSERT_TRUE(QFile::remove(OutFolder() + "Clip 1.mp4"));
    ASSERT_TRUE(ConvertPages({list}));
    EXPECT_TRUE(Log.contains("Already converted: Video 3")) << Log.join(" | ").toStdString();
    EXPECT_TRUE(Log.contains("Already converted: Video 2")) << Log.join(" | ").toStdString();
    EXPECT_EQ(AskedAddresses(), (QStringList{list, "https://site.example/v/1"}));
    EXPECT_EQ(Log.last(), "Converted 3 of 3 files.");
}

// A record that is there but cannot be read is not taken for an empty one: the row says so once per
// entry, converts each, and records nothing into it.
TEST_F(RowQueueTest, ARecordThatCannotBeReadIsSaidAndLeftAsItIs)
{
    // A folder where the folder's record would be.
    ASSERT_TRUE(QDir().mkpath(ConvertedRecordPath(Records.path() + "/", Output.path())));
    const auto before = test::EntriesBelow(Records.path());
    ASSERT_TRUE(ConvertPages({QString::fromStdString(Server.Url("/list"))}));

    const QStringList unreadable = Log.filter("The record of converted videos cannot be read: ");
    EXPECT_EQ(unreadable.size(), 3) << Log.join(" | ").toStdString();
    EXPECT_EQ(Log.filter("Output video file: ").size(), 3);
    EXPECT_TRUE(Log.filter("is not recorded").isEmpty()) << Log.join(" | ").toStdString();
    EXPECT_EQ(test::EntriesBelow(Records.path()), before);
}

}  // namespace
}  // namespace clipora
