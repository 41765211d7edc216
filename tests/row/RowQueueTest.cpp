// The row's queue with jobs of the test's own (FakeJob): a playlist's entries take its place in the
// list's order, each with its header; what the record of the folder has is skipped, however the
// folder is spelt; the next file is prepared while one converts and told in its turn; Stop ends
// everything; a box holds the next file; every playlist in a PSP's music folder gets a group of its
// own, and what follows an entry (its record, its group's playlist) is done even when the row is
// stopped meanwhile.
#include "row/ConvertedRecord.h"
#include "row/FakeJob.h"
#include "row/RowQueue.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/WindowLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <condition_variable>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <mutex>

namespace clipora {
namespace {

using namespace std::chrono_literals;

ListedEntry Entry(const QString& address, const QString& id, const QString& title)
{
    return ListedEntry{address, id, title};
}

PlaylistListing List(const QString& title, const std::vector<ListedEntry>& entries)
{
    PlaylistListing listing;
    listing.Title = title;
    listing.Count = static_cast<qint64>(entries.size());
    listing.Entries = entries;
    return listing;
}

// A call on a place's worker that lasts until the test frees it.
class WorkerGate {
public:
    void Hold()
    {
        std::unique_lock<std::mutex> held(Lock);
        Holding = true;
        Freed.wait(held, [this] { return IsFree; });
    }
    bool Busy()
    {
        const std::lock_guard<std::mutex> held(Lock);
        return Holding;
    }
    void Free()
    {
        {
            const std::lock_guard<std::mutex> held(Lock);
            IsFree = true;
        }
        Freed.notify_all();
    }

private:
    std::mutex Lock;
    std::condition_variable Freed;
    bool Holding = false;
    bool IsFree = false;
};

class RowQueueTest : public ::testing::Test {
protected:
    void SetUp() override { Make({}); }

    // A queue whose output place is found by `findPlace` (by default from the mounted volumes).
    void Make(RowQueue::PlaceFinder findPlace)
    {
        Queue.reset();
        Fakes.clear();
        JobEnvironment environment;
        environment.RecordFolder = Records.path() + "/";
        environment.Volume = Door;
        // A machine of four processors, however many this one has.
        environment.Cores = [] { return 4; };
        Queue = std::make_unique<RowQueue>(
            environment,
            [this](const JobEnvironment&) {
                auto job = std::make_unique<test::FakeJob>(Jobs);
                Fakes.push_back(job.get());
                return job;
            },
            std::move(findPlace));
        Window.Hear(Queue.get(), &RowQueue::LogAppended, &RowQueue::LogLastReplaced, &RowQueue::LogLineEnsured);
        QObject::connect(Queue.get(), &RowQueue::ProgressShown, [this](int) { ++Progress; });
        QObject::connect(Queue.get(), &RowQueue::ErrorReported, [this](const QString& text) { Errors << text; });
        QObject::connect(Queue.get(), &RowQueue::Ended, [this](const RowEnd& end) { Ends << end; });
    }

    // The row's output place as a PSP's music folder would be, for MP3s.
    void MakeOnMusicFolder()
    {
        const QString music = Output.path();
        Make([music](const QString&, bool mp3) { return RowPlace{music, false, mp3, false}; });
    }

    // One file converts at a time unless `atOnce` says otherwise.
    bool Start(const QStringList& inputs, bool mp3 = false, const QString& folder = QString(), int atOnce = 1)
    {
        Window.Lines.clear();
        Ends.clear();
        Progress = 0;
        Jobs->Downloaded.clear();
        Jobs->Converting.clear();
        return Queue->Start(
            inputs, true, folder.isEmpty() ? Output.path() : folder,
            [mp3] {
                JobRequest request;
                request.PageInput = true;
                request.Mp3 = mp3;
                return request;
            },
            atOnce);
    }

    bool Convert(const QStringList& inputs, bool mp3 = false, const QString& folder = QString())
    {
        return Start(inputs, mp3, folder) && test::RunUntil([&] { return !Ends.isEmpty(); });
    }

    void Release(const QString& input)
    {
        Jobs->Released.insert(input);
        for (test::FakeJob* job : Fakes)
            job->Poke();
    }

    // A feed of three videos, listed out of the order of their addresses.
    void ScriptFeed(const QString& feed = "https://site/feed", const QString& title = "Feed")
    {
        Jobs->Scripts[feed].Listing = List(title, {Entry(feed + "/3", "v3", title + " 3"), Entry(feed + "/1", "v1", title + " 1"),
                                                   Entry(feed + "/2", "v2", title + " 2")});
        for (const char* n : {"1", "2", "3"})
            Jobs->Scripts[feed + "/" + n].Title = QStringLiteral("Clip %1 of %2").arg(n, title);
    }

    QString Out(const QString& name) const { return Output.path() + "/" + name; }

    std::string Seen() const
    {
        return ("log: " + Window.Lines.join(" | ") + "; output: " + test::EntriesBelow(Output.path()).join(", ")).toStdString();
    }

    QTemporaryDir Output;
    QTemporaryDir Records;
    std::shared_ptr<VolumeDoor> Door = std::make_shared<VolumeDoor>();
    std::shared_ptr<test::FakeJobs> Jobs = std::make_shared<test::FakeJobs>();
    std::vector<test::FakeJob*> Fakes;
    std::unique_ptr<RowQueue> Queue;
    // The window's log as the row leaves it.
    test::WindowLog Window;
    int Progress = 0;
    QStringList Errors;
    QList<RowEnd> Ends;
};

TEST_F(RowQueueTest, APlaylistsEntriesTakeItsPlaceInItsOrderEachWithItsHeader)
{
    ScriptFeed();
    ASSERT_TRUE(Convert({"https://site/feed"}));

    QStringList expected = {"Downloaded https://site/feed", "Listed 3"};
    for (const char* n : {"3", "1", "2"}) {
        const QString input = QStringLiteral("https://site/feed/%1").arg(n);
        expected << QStringLiteral("File %1 of 3: Feed %2").arg(expected.size() / 4 + 1).arg(n) << "Downloaded " + input
                 << "Converting " + input << "Output: " + Out(QStringLiteral("Clip %1 of Feed.mp4").arg(n));
    }
    expected << "Converted 3 of 3 files.";
    EXPECT_EQ(Window.Lines, expected) << Seen();
    ASSERT_EQ(Ends.size(), 1);
    EXPECT_TRUE(Ends.first().Several);
    EXPECT_EQ(Ends.first().Outcome, JobOutcome::Converted);
    EXPECT_EQ(Ends.first().Summary, "Converted 3 of 3 files.");
}

// What the record has, and is still there, is skipped however the folder is spelt (a trailing "/",
// a "." in it, a link to it); a file deleted since is converted again.
TEST_F(RowQueueTest, WhatTheRecordHasIsSkippedHoweverTheFolderIsSpelt)
{
    ScriptFeed();
    ASSERT_TRUE(Convert({"https://site/feed"}));
    ASSERT_EQ(Jobs->Converting.size(), 3) << Seen();

    QTemporaryDir links;
    const QString link = links.path() + "/output";
    ASSERT_TRUE(QFile::link(Output.path(), link));
    for (const QString& spelt : {Output.path() + "/", Output.path() + "/.", link}) {
        SCOPED_TRACE(spelt.toStdString());
        ASSERT_TRUE(Convert({"https://site/feed"}, false, spelt));
        EXPECT_EQ(Window.Lines.filter("Already converted: ").size(), 3) << Seen();
        EXPECT_TRUE(Jobs->Converting.isEmpty()) << Seen();
        EXPECT_EQ(Window.Lines.last(), "Converted 3 of 3 files.");
    }

    ASSERT_TRUE(QFile::remove(Out("Clip 1 of Feed.mp4")));
    ASSERT_TRUE(Convert({"https://site/feed"}));
    EXPECT_EQ(Window.Lines.filter("Already converted: "), (QStringList{"Already converted: Feed 3", "Already converted: Feed 2"}));
    EXPECT_EQ(Jobs->Converting, QStringList{"https://site/feed/1"});
    EXPECT_EQ(test::EntriesBelow(Output.path()).size(), 3) << "converted again beside itself: " << Seen();
}

// A record that is there but cannot be read is not taken for an empty one: the row says so once per
// entry, converts each, and records nothing into it.
TEST_F(RowQueueTest, ARecordThatCannotBeReadIsSaidAndLeftAsItIs)
{
    ScriptFeed();
    // A folder where the folder's record would be.
    ASSERT_TRUE(QDir().mkpath(ConvertedRecordPath(Records.path() + "/", Output.path())));
    const QStringList before = test::EntriesBelow(Records.path());
    ASSERT_TRUE(Convert({"https://site/feed"}));

    EXPECT_EQ(Window.Lines.filter("The record of converted videos cannot be read: ").size(), 3) << Seen();
    EXPECT_EQ(Window.Lines.filter("Output: ").size(), 3);
    EXPECT_TRUE(Window.Lines.filter("is not recorded").isEmpty()) << Seen();
    EXPECT_EQ(test::EntriesBelow(Records.path()), before);
}

// The next entry downloads while this one converts, and its lines still come in its turn, below
// this one's output, as they stood when it was prepared; its progress is not shown before then.
TEST_F(RowQueueTest, TheNextEntryIsPreparedWhileThisOneConvertsAndIsToldInItsTurn)
{
    ScriptFeed();
    Jobs->Scripts["https://site/feed/3"].Holds = true;
    ASSERT_TRUE(Start({"https://site/feed"}));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Downloaded.contains("https://site/feed/1"); })) << Seen();
    // Every step it may take ahead has been taken: its conversion waits for its turn.
    ASSERT_TRUE(test::RunUntil([&] { return Fakes[1]->Waiting() || Fakes[0]->Waiting(); })) << Seen();
    EXPECT_EQ(Jobs->Converting, QStringList{"https://site/feed/3"});
    EXPECT_EQ(Window.Lines.last(), "Converting https://site/feed/3") << "a line of the entry ahead was told: " << Seen();
    const int progressBefore = Progress;

    Release("https://site/feed/3");
    ASSERT_TRUE(test::RunUntil([&] { return !Ends.isEmpty(); })) << Seen();
    EXPECT_EQ(Window.Lines.mid(Window.Lines.indexOf("File 2 of 3: Feed 1"), 4),
              (QStringList{"File 2 of 3: Feed 1", "Downloaded https://site/feed/1", "Converting https://site/feed/1",
                           "Output: " + Out("Clip 1 of Feed.mp4")}))
        << Seen();
    EXPECT_EQ(progressBefore, 2) << "the progress of the entry ahead was shown before its turn";
    EXPECT_EQ(Window.Lines.last(), "Converted 3 of 3 files.");
}

// A download ahead that fails is told in its own turn, and the row goes on with the next entry.
TEST_F(RowQueueTest, AFileAheadThatFailsIsToldInItsTurnAndTheRowGoesOn)
{
    ScriptFeed();
    Jobs->Scripts["https://site/feed/3"].Holds = true;
    Jobs->Scripts["https://site/feed/1"].Fails = true;
    ASSERT_TRUE(Start({"https://site/feed"}));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Downloaded.contains("https://site/feed/1"); })) << Seen();
    EXPECT_TRUE(Window.Lines.filter("Can't download").isEmpty()) << "the failure ahead was told before its turn: " << Seen();

    Release("https://site/feed/3");
    ASSERT_TRUE(test::RunUntil([&] { return !Ends.isEmpty(); })) << Seen();
    const qsizetype second = Window.Lines.indexOf("File 2 of 3: Feed 1");
    ASSERT_GT(second, Window.Lines.indexOf("Output: " + Out("Clip 3 of Feed.mp4"))) << Seen();
    EXPECT_EQ(Window.Lines.mid(second, 4), (QStringList{"File 2 of 3: Feed 1", "Downloaded https://site/feed/1",
                                               "Can't download https://site/feed/1", "File 3 of 3: Feed 2"}))
        << Seen();
    EXPECT_EQ(Window.Lines.last(), "Converted 2 of 3 files.");
    EXPECT_EQ(Ends.first().Outcome, JobOutcome::Converted);
}

// Stop while an entry converts and the next one is prepared: both end at once; the entry ahead is
// never told, and no next file starts.
TEST_F(RowQueueTest, StopWhileTheNextEntryIsPreparedEndsBothAndTellsNothingOfIt)
{
    ScriptFeed();
    Jobs->Scripts["https://site/feed/3"].Holds = true;
    ASSERT_TRUE(Start({"https://site/feed"}));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Downloaded.contains("https://site/feed/1"); })) << Seen();

    Queue->Stop();
    ASSERT_EQ(Ends.size(), 1) << Seen();
    EXPECT_EQ(Ends.first().Outcome, JobOutcome::Stopped);
    EXPECT_EQ(Window.Lines.mid(Window.Lines.size() - 2), (QStringList{"Stopped.", ""})) << Seen();
    for (const test::FakeJob* job : Fakes)
        EXPECT_FALSE(job->Running()) << "a job of the row outlived the stop";
    // Had anything of the row gone on, it would have by now.
    Release("https://site/feed/3");
    QCoreApplication::processEvents();
    EXPECT_TRUE(Window.Lines.filter("File 2 of 3").isEmpty()) << Seen();
    EXPECT_TRUE(Window.Lines.filter("Converted").isEmpty()) << "a stopped row said its summary: " << Seen();
    EXPECT_EQ(Jobs->Converting, QStringList{"https://site/feed/3"});
}

// While a box of the job is open, the next file waits; it starts once the box is closed.
TEST_F(RowQueueTest, ABoxOfTheJobHoldsTheNextFileUntilItIsClosed)
{
    Jobs->Scripts["https://site/a"].Box = "Read me.";
    QStringList boxes;
    QObject::connect(Queue.get(), &RowQueue::MessageRequested, [&](const QString& text) {
        boxes << text;
        Queue->HoldForBox();
    });
    ASSERT_TRUE(Start({"https://site/a", "https://site/b"}));
    ASSERT_TRUE(test::RunUntil([&] { return !boxes.isEmpty(); })) << Seen();
    // The job has ended behind its box, and the row would have gone on by now.
    ASSERT_TRUE(test::RunUntil([&] { return Window.Lines.contains("Output: " + Out("a.mp4")); })) << Seen();
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(Window.Lines.filter("File 2 of 2").isEmpty()) << "the next file started behind the box: " << Seen();

    Queue->BoxClosed();
    ASSERT_TRUE(test::RunUntil([&] { return !Ends.isEmpty(); })) << Seen();
    EXPECT_EQ(Window.Lines.last(), "Converted 2 of 2 files.") << Seen();
}

// Two feeds typed together, as MP3s into a PSP's music folder: each gets a group of its own, with
// its playlist file listing its own entries in its order.
TEST_F(RowQueueTest, EveryPlaylistOfTheRowGetsAGroupOfItsOwn)
{
    MakeOnMusicFolder();
    ScriptFeed("https://site/a", "Course A");
    ScriptFeed("https://site/b", "Course B");
    ASSERT_TRUE(Convert({"https://site/a", "https://site/b"}, true));

    for (const QString& course : {QStringLiteral("Course A"), QStringLiteral("Course B")}) {
        SCOPED_TRACE(course.toStdString());
        const QString group = Out(course);
        QStringList expected;
        for (const char* n : {"3", "1", "2"})
            expected << QStringLiteral("Clip %1 of %2.mp3").arg(n, course);
        QStringList files = expected + QStringList{course + ".m3u"};
        files.sort();
        EXPECT_EQ(QDir(group).entryList(QDir::Files, QDir::Name), files) << Seen();
        EXPECT_EQ(QString::fromUtf8(test::ReadAll(group + "/" + course + ".m3u")), expected.join("\r\n") + "\r\n");
    }
    EXPECT_EQ(QDir(Output.path()).entryList(QDir::Files), QStringList{}) << "entries loose in the music folder";
}

// Stop while the group's playlist file is being written (its folder's worker busy with a call before
// it): the entry's record is written all the same, and so is the playlist, once the folder answers;
// the next row finds the entry converted.
TEST_F(RowQueueTest, AStopWhileTheGroupsPlaylistIsWrittenLosesNeitherItNorTheRecord)
{
    MakeOnMusicFolder();
    Jobs->Scripts["https://site/a"].Listing = List("Lectures", {Entry("https://site/a/1", "l1", "Lecture one")});
    Jobs->Scripts["https://site/a/1"].Title = "Lecture one";
    Jobs->Scripts["https://site/a/1"].Holds = true;
    ASSERT_TRUE(Start({"https://site/a"}, true));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Converting.contains("https://site/a/1"); })) << Seen();

    // The group folder's worker is kept in a call of its own until the test lets it go.
    const QString group = Out("Lectures");
    ASSERT_TRUE(QFileInfo(group).isDir()) << Seen();
    const auto gate = std::make_shared<WorkerGate>();
    Door->Do(group, [gate] { gate->Hold(); });
    const std::unique_ptr<void, std::function<void(void*)>> freeAtLast(gate.get(), [gate](void*) { gate->Free(); });
    ASSERT_TRUE(test::RunUntil([&] { return gate->Busy(); }));
    Release("https://site/a/1");
    ASSERT_TRUE(test::RunUntil([&] { return QFile::exists(group + "/Lecture one.mp3"); })) << Seen();
    // The row now waits for the playlist's answer.
    ASSERT_TRUE(Ends.isEmpty()) << Seen();
    Queue->Stop();
    ASSERT_EQ(Ends.size(), 1) << Seen();
    gate->Free();

    EXPECT_TRUE(test::RunUntil([&] { return QFile::exists(group + "/Lectures.m3u"); })) << Seen();
    EXPECT_TRUE(Door->Settle(10s));
    EXPECT_EQ(test::ReadAll(group + "/Lectures.m3u"), "Lecture one.mp3\r\n");
    const ConvertedLookup found = FindConverted(Records.path() + "/", group, "https://site/a/1", "l1", true);
    ASSERT_TRUE(found.Video) << "the entry was not recorded: " << found.ReadError.toStdString();
    EXPECT_EQ(found.Video->FileName, "Lecture one.mp3");

    ASSERT_TRUE(Convert({"https://site/a"}, true));
    EXPECT_TRUE(Window.Lines.contains("Already converted: Lecture one")) << Seen();
    EXPECT_EQ(QDir(group).entryList(QDir::Files), (QStringList{"Lecture one.mp3", "Lectures.m3u"}));
}

// The log as a row that converts one file at a time tells it, for four pages that are not lists.
QStringList OneAfterAnother(const QStringList& pages, const std::function<QString(const QString&)>& out)
{
    QStringList log;
    for (qsizetype at = 0; at < pages.size(); ++at) {
        const QString& page = pages.at(at);
        log << QStringLiteral("File %1 of %2: ").arg(at + 1).arg(pages.size()) + page << "Downloaded " + page
            << "Converting " + page << "Output: " + out(page.section('/', -1) + ".mp4");
    }
    return log << QStringLiteral("Converted %1 of %1 files.").arg(pages.size());
}

// With three places, three files convert at once, the fourth waits for a place, and still the log
// reads as the one of a row that converts one file after another, whichever ends first.
TEST_F(RowQueueTest, SeveralFilesConvertAtOnceYetTheLogReadsFileAfterFile)
{
    const QStringList pages = {"https://site/v/a", "https://site/v/b", "https://site/v/c", "https://site/v/d"};
    for (const QString& page : pages)
        Jobs->Scripts[page].Holds = true;
    ASSERT_TRUE(Start(pages, false, QString(), 3));
    EXPECT_EQ(Queue->ConversionsAtOnce(), 3);
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Converting.size() == 3; })) << Seen();
    // The fourth has its download done, and waits for a place; had it one, it would have it by now.
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Downloaded.contains(pages.at(3)); })) << Seen();
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(Jobs->Converting, pages.mid(0, 3)) << "a fourth conversion took a place";
    EXPECT_EQ(Window.Lines, (QStringList{"File 1 of 4: https://site/v/a", "Downloaded https://site/v/a",
                                         "Converting https://site/v/a"}))
        << "a line of a file ahead was told before its turn: " << Seen();
    EXPECT_EQ(Progress, 1) << "the progress of a file ahead was shown";

    // The last first: the fourth takes the place the third gives back.
    Release(pages.at(2));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Converting.size() == 4; })) << Seen();
    Release(pages.at(3));
    Release(pages.at(1));
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(Ends.isEmpty()) << "the row ended before its first file";
    Release(pages.at(0));
    ASSERT_TRUE(test::RunUntil([&] { return !Ends.isEmpty(); })) << Seen();
    EXPECT_EQ(Window.Lines, OneAfterAnother(pages, [this](const QString& name) { return Out(name); })) << Seen();
    EXPECT_EQ(Ends.first().Outcome, JobOutcome::Converted);
}

// A file ahead that fails is told in its own turn, below the one before it, and the row goes on.
TEST_F(RowQueueTest, AFailureAheadIsToldInItsTurn)
{
    const QStringList pages = {"https://site/v/a", "https://site/v/b", "https://site/v/c"};
    Jobs->Scripts[pages.at(0)].Holds = true;
    Jobs->Scripts[pages.at(1)].Fails = true;
    ASSERT_TRUE(Start(pages, false, QString(), 3));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Converting.contains(pages.at(2)); })) << Seen();
    EXPECT_TRUE(Window.Lines.filter("Can't download").isEmpty()) << Seen();
    Release(pages.at(0));
    ASSERT_TRUE(test::RunUntil([&] { return !Ends.isEmpty(); })) << Seen();
    EXPECT_EQ(Window.Lines.mid(4, 4), (QStringList{"File 2 of 3: https://site/v/b", "Downloaded https://site/v/b",
                                                   "Can't download https://site/v/b", "File 3 of 3: https://site/v/c"}))
        << Seen();
    EXPECT_EQ(Window.Lines.last(), "Converted 2 of 3 files.");
}

// Pages download two at a time, however many places there are: the next one beside the one that
// downloads, a third once one of them is done.
TEST_F(RowQueueTest, PagesDownloadTwoAtATime)
{
    const QStringList pages = {"https://site/v/a", "https://site/v/b", "https://site/v/c"};
    for (const QString& page : pages) {
        Jobs->Scripts[page].HoldsDownload = true;
        Jobs->Scripts[page].Holds = true;
    }
    ASSERT_TRUE(Start(pages, false, QString(), 3));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Downloading.size() == 2; })) << Seen();
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(Jobs->Downloading, pages.mid(0, 2)) << "three downloads ran at once";
    Release("download " + pages.at(1));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Downloading.size() == 3; })) << Seen();
    EXPECT_EQ(Jobs->Converting, pages.mid(1, 1)) << "a file converted before its download was done";
    Release("download " + pages.at(0));
    Release("download " + pages.at(2));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Converting.size() == 3; }))
        << Seen() << " converting: " << Jobs->Converting.join(",").toStdString()
        << " downloaded: " << Jobs->Downloaded.join(",").toStdString();
    for (const QString& page : pages)
        Release(page);
    ASSERT_TRUE(test::RunUntil([&] { return !Ends.isEmpty(); })) << Seen();
    EXPECT_EQ(Window.Lines, OneAfterAnother(pages, [this](const QString& name) { return Out(name); })) << Seen();
}

// A box shown during the row holds all of it: a file ahead whose download ends meanwhile does not
// begin to convert until the box is closed.
TEST_F(RowQueueTest, ABoxHoldsEveryFileOfTheRow)
{
    const QStringList pages = {"https://site/v/a", "https://site/v/b"};
    Jobs->Scripts[pages.at(0)].Holds = true;
    Jobs->Scripts[pages.at(0)].Box = "Read me.";
    Jobs->Scripts[pages.at(1)].HoldsDownload = true;
    QObject::connect(Queue.get(), &RowQueue::MessageRequested, [this](const QString&) { Queue->HoldForBox(); });
    ASSERT_TRUE(Start(pages, false, QString(), 2));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Downloading.contains(pages.at(1)); })) << Seen();
    Release(pages.at(0));
    ASSERT_TRUE(test::RunUntil([&] { return Window.Lines.contains("Output: " + Out("a.mp4")); })) << Seen();
    Release("download " + pages.at(1));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Downloaded.contains(pages.at(1)); })) << Seen();
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(Jobs->Converting.contains(pages.at(1))) << "a file began to convert behind the box";

    Queue->BoxClosed();
    ASSERT_TRUE(test::RunUntil([&] { return !Ends.isEmpty(); })) << Seen();
    EXPECT_EQ(Jobs->Converting, pages);
    EXPECT_EQ(Window.Lines.last(), "Converted 2 of 2 files.");
}

// An error report a file ahead makes as it converts is shown in its turn, not before.
TEST_F(RowQueueTest, AnErrorReportOfAFileAheadIsShownInItsTurn)
{
    const QStringList pages = {"https://site/v/a", "https://site/v/b"};
    Jobs->Scripts[pages.at(0)].Holds = true;
    Jobs->Scripts[pages.at(1)].ErrorReport = "The output's size cannot be read.";
    ASSERT_TRUE(Start(pages, false, QString(), 2));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Converting.contains(pages.at(1)); })) << Seen();
    EXPECT_TRUE(Errors.isEmpty()) << "the report was shown before its file's turn";
    Release(pages.at(0));
    ASSERT_TRUE(test::RunUntil([&] { return !Ends.isEmpty(); })) << Seen();
    EXPECT_EQ(Errors, QStringList{"The output's size cannot be read."});
}

// Stop with three conversions running ends them all at once, and no file ahead is told.
TEST_F(RowQueueTest, StopEndsEveryConversionOfTheRow)
{
    const QStringList pages = {"https://site/v/a", "https://site/v/b", "https://site/v/c", "https://site/v/d"};
    for (const QString& page : pages)
        Jobs->Scripts[page].Holds = true;
    ASSERT_TRUE(Start(pages, false, QString(), 3));
    ASSERT_TRUE(test::RunUntil([&] { return Jobs->Converting.size() == 3; })) << Seen();
    Queue->Stop();
    ASSERT_EQ(Ends.size(), 1);
    EXPECT_EQ(Ends.first().Outcome, JobOutcome::Stopped);
    for (const test::FakeJob* job : Fakes)
        EXPECT_FALSE(job->Running()) << "a job of the row outlived the stop";
    EXPECT_TRUE(Window.Lines.filter("File 2 of").isEmpty()) << Seen();
    for (const QString& page : pages)
        Release(page);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(Ends.size(), 1);
    EXPECT_EQ(test::EntriesBelow(Output.path()), QStringList{}) << "a job of the row went on after the stop";
}

}  // namespace
}  // namespace clipora
