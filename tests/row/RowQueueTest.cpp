// The row without a window: a page that is a playlist gives its entries in its place, in the list's
// order, each with its header; what the record of the folder has is skipped; a record that cannot
// be read is said once and left alone; while one file converts, the next one's download runs ahead
// and is told in its turn. yt-dlp is a small script that lists the page and downloads each entry as
// the real one prints; FFmpeg is the fake converter.
#include "row/ConvertedRecord.h"
#include "row/RowQueue.h"
#include "support/EventLoop.h"
#include "support/LocalHttpServer.h"
#include "support/ProcessChecks.h"
#include "support/ScopedTemporaryFolder.h"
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
        // Every address yt-dlp is given is written down, in the order it was given. A test steers
        // an entry N's download with files in the reports folder: "fail-N" fails it, "hold-N" holds
        // it, its partial file written, until "go-N" is there; "downloaded-N" tells it has ended.
        const QString ytDlp = Tools.Path() + "yt-dlp";
        test::WriteTestFile(ytDlp, (QStringLiteral("#!/bin/sh\n"
                                                   "out=''; prev=''\n"
                                                   "for a in \"$@\"; do [ \"$prev\" = -o ] && out=\"$a\"; prev=\"$a\"; last=\"$a\"; done\n"
                                                   "echo \"$last\" >> '%1'\n"
                                                   "r='%2'\n"
                                                   "case \"$last\" in\n"
                                                   "*/list)\n"
                                                   "  for n in 3 1 2; do\n"
                                                   "    printf '[clipora-entry] {\"_type\": \"url\", \"url\": \"https://site.example/v/%s\", "
                                                   "\"id\": \"v%s\", \"title\": \"Video\\\\u202e %s\"}\\n' $n $n $n\n"
                                                   "  done\n"
                                                   "  echo '[clipora-playlist] {\"title\": \"Feed\", \"playlist_count\": 3}' ;;\n"
                                                   "*)\n"
                                                   "  n=\"${last##*/}\"; file=\"${out%%%%.%%(ext)s}.mp4\"\n"
                                                   "  if [ -e \"$r/fail-$n\" ]; then\n"
                                                   "    echo \"ERROR: [site] v$n: Video unavailable\" >&2; touch \"$r/downloaded-$n\"; exit 1\n"
                                                   "  fi\n"
                                                   "  echo \"[clipora-title] \\\"Clip $n\\\"\"\n"
                                                   "  echo '[clipora-progress] 1024 2048'\n"
                                                   "  printf 'd' > \"$file.part\"\n"
                                                   "  if [ -e \"$r/hold-$n\" ]; then\n"
                                                   "    touch \"$r/downloading-$n\"\n"
                                                   "    while [ ! -e \"$r/go-$n\" ]; do sleep 0.01; done\n"
                                                   "  fi\n"
                                                   "  echo '[clipora-progress] 2048 2048'\n"
                                                   "  mv \"$file.part\" \"$file\"\n"
                                                   "  echo \"[clipora-file] \\\"$file\\\"\"\n"
                                                   "  touch \"$r/downloaded-$n\" ;;\n"
                                                   "esac\n")
                                        .arg(Asked(), Reports.path()))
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
        QObject::connect(Queue.get(), &RowQueue::LogLastReplaced, [this](const QString& line) {
            if (!Log.isEmpty())
                Log.last() = line;
        });
        QObject::connect(Queue.get(), &RowQueue::Ended, [this](const RowEnd& end) { Ends << end; });
    }

    QString Asked() const { return Reports.path() + "/asked"; }
    QString Report(const QString& name) const { return Reports.path() + "/" + name; }
    QString OutFolder() const { return Output.path() + "/"; }

    // Starts the page addresses `pages` as one row.
    bool StartPages(const QStringList& pages)
    {
        Log.clear();
        Ends.clear();
        QFile::remove(Asked());
        return Queue->Start(pages, true, Output.path(), [this] {
            JobRequest request;
            request.PageInput = true;
            request.Site = QString::fromStdString(Server.Url(""));
            request.PlaylistLimit = 100;
            return request;
        });
    }

    // Converts the page addresses `pages` as one row, and waits for its end.
    bool ConvertPages(const QStringList& pages)
    {
        return StartPages(pages) && test::RunUntil([&] { return !Ends.isEmpty(); }, 30000);
    }

    // The log of the list's whole row, its entries in the list's order. The titles come as the site
    // wrote them, less what would turn the log line around.
    QStringList WholeListLog() const
    {
        QStringList lines = {"Connecting to 127.0.0.1.", "Read bytes: 0kb / 0kb ...", "Downloading with yt-dlp ...",
                             "Playlist: Feed, 3 videos.", ""};
        for (const auto& [header, clip] : {std::pair{"File 1 of 3: Video 3", "Clip 3"},
                                           std::pair{"File 2 of 3: Video 1", "Clip 1"},
                                           std::pair{"File 3 of 3: Video 2", "Clip 2"}})
            lines << header << "Downloading with yt-dlp ..." << "Read bytes: 2kb / 2kb ..." << "Start convert video ..."
                  << "" << "Output video file: " + OutFolder() + clip + ".mp4";
        return lines << "Converted 3 of 3 files.";
    }

    std::string Seen() const
    {
        return ("log: " + Log.join(" | ") + "; temp: " + test::EntriesBelow(Temp.path()).join(", ") +
                "; output: " + test::EntriesBelow(Output.path()).join(", "))
            .toStdString();
    }

    QStringList AskedAddresses() const
    {
        QStringList asked = QString::fromUtf8(test::ReadAll(Asked())).split('\n');
        asked.removeAll(QString());
        return asked;
    }

    test::ToolFolder Tools;
    // The jobs' own folders are made here.
    QTemporaryDir Temp;
    test::ScopedTemporaryFolder TmpDir{Temp.path()};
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

    EXPECT_EQ(Log, WholeListLog()) << Seen();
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

// The next entry downloads while this one converts, and its lines still come in its turn, below
// this one's output, its download's progress as it ended. The first entry's converter waits until
// the second's download is done: a row that did not overlap would not get past it.
TEST_F(RowQueueTest, TheNextEntryDownloadsWhileThisOneConvertsAndIsToldInItsTurn)
{
    Tools.SetPlan("ffmpeg", "wait-file " + Report("downloaded-1") + "\noutput 100\n");
    const QString list = QString::fromStdString(Server.Url("/list"));
    ASSERT_TRUE(ConvertPages({list})) << Seen();

    EXPECT_EQ(Log, WholeListLog()) << Seen();
    EXPECT_EQ(AskedAddresses(), (QStringList{list, "https://site.example/v/3", "https://site.example/v/1",
                                             "https://site.example/v/2"}));
    EXPECT_TRUE(test::RunUntil([] { return test::ChildrenOfThisProcess().isEmpty(); }, 10000));
    EXPECT_EQ(test::EntriesBelow(Temp.path()).filter("clipora-"), QStringList{}) << Seen();
}

// A download ahead that fails is told in its own turn, and the row goes on with the next entry.
TEST_F(RowQueueTest, ADownloadAheadThatFailsIsToldInItsTurnAndTheRowGoesOn)
{
    test::WriteTestFile(Report("fail-1"));
    Tools.SetPlan("ffmpeg", "wait-file " + Report("downloaded-1") + "\noutput 100\n");
    ASSERT_TRUE(ConvertPages({QString::fromStdString(Server.Url("/list"))})) << Seen();

    const qsizetype second = Log.indexOf("File 2 of 3: Video 1");
    ASSERT_GT(second, Log.indexOf("Output video file: " + OutFolder() + "Clip 3.mp4")) << Seen();
    const QStringList told = Log.mid(second, 6);
    EXPECT_EQ(told, (QStringList{"File 2 of 3: Video 1", "Downloading with yt-dlp ...",
                                 "ERROR: [site] v1: Video unavailable", "Can't read Youtube video information.", "",
                                 "File 3 of 3: Video 2"}))
        << Seen();
    EXPECT_TRUE(Log.contains("Output video file: " + OutFolder() + "Clip 2.mp4")) << Seen();
    EXPECT_EQ(Log.last(), "Converted 2 of 3 files.");
    EXPECT_EQ(test::EntriesBelow(Output.path()), (QStringList{"Clip 2.mp4", "Clip 3.mp4"})) << Seen();
}

// Stop while an entry converts and the next one downloads ahead: both end at once, and neither a
// process, nor the partial download, nor an output is left; the entry ahead is never told.
TEST_F(RowQueueTest, StopWhileTheNextEntryDownloadsAheadEndsBothAndLeavesNothing)
{
    test::WriteTestFile(Report("hold-1"));
    Tools.SetPlan("ffmpeg", "pid " + Report("ffmpeg.pid") + "\noutput 100\nsleep 60000\n");
    ASSERT_TRUE(StartPages({QString::fromStdString(Server.Url("/list"))}));
    ASSERT_TRUE(test::RunUntil([&] {
        return !Ends.isEmpty() || (QFile::exists(Report("downloading-1")) && test::PidFromFile(Report("ffmpeg.pid")) > 0);
    })) << Seen();
    ASSERT_TRUE(Ends.isEmpty()) << Seen();
    // The partial download lies in the job ahead's own folder.
    ASSERT_EQ(test::EntriesBelow(Temp.path()).filter(".part").size(), 1) << Seen();

    Queue->Stop();
    ASSERT_TRUE(test::RunUntil([&] { return !Ends.isEmpty(); }, 2000)) << Seen();
    EXPECT_EQ(Ends.first().Outcome, JobOutcome::Stopped);
    EXPECT_TRUE(test::RunUntil([] { return test::ChildrenOfThisProcess().isEmpty(); }, 2000))
        << "a process of the row outlived the stop";
    EXPECT_EQ(Log.mid(Log.size() - 2), (QStringList{"Stopped.", ""})) << Seen();
    EXPECT_TRUE(Log.filter("File 2 of 3").isEmpty()) << Seen();
    EXPECT_EQ(Log.count("Downloading with yt-dlp ..."), 2) << "the entry ahead was told: " << Seen();
    EXPECT_TRUE(test::RunUntil([&] { return test::EntriesBelow(Temp.path()).filter("clipora-").isEmpty(); }, 2000))
        << Seen();
    EXPECT_TRUE(test::RunUntil([&] { return test::EntriesBelow(Output.path()).isEmpty(); }, 2000)) << Seen();
}

// A row of local files probes the next file while this one converts: the first converter waits
// until the prober has been given the second file.
TEST_F(RowQueueTest, ARowOfLocalFilesProbesTheNextFileWhileThisOneConverts)
{
    const QString first = test::WriteTestFile(Reports.path() + "/first.avi");
    const QString second = test::WriteTestFile(Reports.path() + "/second.avi");
    Tools.SetPlan("clipora-probe", "args " + Report("probed") + "\n");
    Tools.SetPlan("ffmpeg", "pid " + Report("ffmpeg.pid") + "\nwait-file " + Report("go") + "\noutput 100\n");
    ASSERT_TRUE(Queue->Start({first, second}, false, Output.path(), [] { return JobRequest(); }));
    ASSERT_TRUE(test::RunUntil([&] {
        return test::PidFromFile(Report("ffmpeg.pid")) > 0 && test::ReadAll(Report("probed")).contains(second.toUtf8());
    })) << Seen();
    EXPECT_EQ(Log, (QStringList{"File 1 of 2: first.avi", "Start convert video ..."})) << Seen();

    test::WriteTestFile(Report("go"));
    ASSERT_TRUE(test::RunUntil([&] { return !Ends.isEmpty(); })) << Seen();
    EXPECT_EQ(Log, (QStringList{"File 1 of 2: first.avi", "Start convert video ...", "Output video file: " + OutFolder() + "first.mp4",
                                "File 2 of 2: second.avi", "Start convert video ...",
                                "Output video file: " + OutFolder() + "second.mp4", "Converted 2 of 2 files."}))
        << Seen();
}

}  // namespace
}  // namespace clipora
