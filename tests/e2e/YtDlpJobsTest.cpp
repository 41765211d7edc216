// Watch pages of today, end to end with Debian's yt-dlp: a site on 127.0.0.1 serves a page without
// the old markers whose video an HTML5 <video> element names, and the real window hands it to
// yt-dlp, then to the real ffmpeg. A page in the old form still takes the old way.
#include "app/Settings.h"
#include "support/FatVolume.h"
#include "support/LocalSiteFixture.h"
#include "support/MediaChecks.h"
#include "support/ProcessChecks.h"
#include "support/ToolRun.h"
#include "support/WaitUntil.h"
#include "support/WatchPages.h"
#include "support/WebClips.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace clipora {
namespace {

using test::ReceivedRequest;
using test::Response;
using test::ServerConnection;

const std::string TodaysPage =
    "<!DOCTYPE html>\n<html><head><title>A clip of today</title></head>\n<body>\n"
    "<video controls width=\"640\"><source src=\"/media/clip.mp4\" type=\"video/mp4\"></video>\n"
    "</body></html>\n";

class YtDlpJobsTest : public test::LocalSiteFixture {
protected:
    // The clip lasts 3 s; the converted file keeps its length.
    static constexpr double ClipSeconds = 3.0;

    YtDlpJobsTest() : LocalSiteFixture(test::ToolFolder::Tools::Real, YtDlp::System)
    {
        SiteAnswer = [this](const ReceivedRequest& request, ServerConnection& c) { Answer(request, c); };
    }

    void SetUp() override
    {
        LocalSiteFixture::SetUp();
        if (IsSkipped())
            return;
        const QString clip = Clip.path() + "/clip.mp4";
        ASSERT_TRUE(test::MakeWebClip(clip, "640x360", 3));
        ClipBytes = test::ReadAll(clip).toStdString();
        ASSERT_GT(ClipBytes.size(), 10000u);
        Form->PageRadioButton->setChecked(true);
        Form->FolderEdit->setText(Output.path());
    }

    // Runs the job to its end; `Seen` collects every line the log showed on the way.
    QStringList Convert(const QString& page, bool mp3)
    {
        Seen.clear();
        PartSeen = false;
        Form->PageEdit->setText(page);
        Form->AudioCheckBox->setChecked(mp3);
        // The page fetch and the download run inside the click; what they show is seen after it.
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] { Collect(); });
        watcher.start(5);
        Form->ConvertButton->click();
        EXPECT_TRUE(test::RunUntil(
            [&] {
                Collect();
                return !Form->JobRunning();
            },
            180000));
        EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
        return Form->Log.Lines();
    }

    void Collect()
    {
        for (const QString& line : Form->Log.Lines()) {
            if (!Seen.contains(line))
                Seen << line;
            if (ShowsPartOfTheClip(line))
                PartSeen = true;
        }
    }

    // A transfer line of the clip under way: fewer bytes received than the clip's whole size.
    bool ShowsPartOfTheClip(const QString& line) const
    {
        static const QRegularExpression transfer("^Read bytes: (\\d+)kb / (\\d+)kb \\((\\d+)%(, [0-9:]+ left)?\\) \\.\\.\\.$");
        const QRegularExpressionMatch match = transfer.match(line);
        const qsizetype total = static_cast<qsizetype>(ClipBytes.size()) / 1024;
        return match.hasMatch() && match.captured(2).toLongLong() == total && match.captured(1).toLongLong() < total;
    }

    // The clip in two parts: the second only once the log has shown the first under way (or after
    // a while, so that a log that never shows it still lets the job end).
    void SendClipInTwoParts(ServerConnection& c)
    {
        const std::size_t half = ClipBytes.size() / 2;
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + std::to_string(ClipBytes.size()) +
               "\r\n\r\n" + ClipBytes.substr(0, half));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!PartSeen && std::chrono::steady_clock::now() < giveUp) {
            if (c.WaitForStop(std::chrono::milliseconds(10)))
                return;
        }
        c.Send(ClipBytes.substr(half));
    }

    // An RSS feed at /site/feed.xml whose items enclose short clips, as a podcast of videos is
    // served; each item is its title and its clip's path below the site.
    void MakeFeed(const QTemporaryDir& site, const std::vector<std::pair<QString, QString>>& items)
    {
        const QString clip = Clip.filePath("entry.mp4");
        if (!QFile::exists(clip)) {
            ASSERT_TRUE(test::MakeWebClip(clip, "320x180", 2));
        }
        QString feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                       "<title>A course of today</title><link>" + SiteUrl("/site/") + "</link><description>Lectures"
                       "</description>\n";
        for (const auto& [title, path] : items) {
            ASSERT_TRUE(QDir(site.path()).mkpath(QFileInfo(site.filePath(path)).path()));
            QFile::remove(site.filePath(path));
            ASSERT_TRUE(QFile::copy(clip, site.filePath(path)));
            feed += "<item><title>" + title + "</title><enclosure url=\"" + SiteUrl("/site/" + path.toStdString()) +
                    "\" type=\"video/mp4\" length=\"1\"/></item>\n";
        }
        test::WriteTestFile(site.filePath("feed.xml"), (feed + "</channel></rss>\n").toUtf8());
        SiteFolder = site.path();
    }

    // The clip as a file of its own, typed as a video. Clipora's own page fetch (its User-Agent tells
    // it from yt-dlp) gets the body only after it has stayed on past the headers for 20 s; the bytes
    // of the body sent are counted for the fetch and for yt-dlp apart.
    void SendVideoFile(const ReceivedRequest& request, ServerConnection& c)
    {
        const bool pageFetch = request.Values("User-Agent") == std::vector<std::string>{PageFetchUserAgent};
        if (pageFetch)
            ++PageFetches;
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + std::to_string(ClipBytes.size()) +
               "\r\n\r\n");
        if (request.Method == "HEAD")
            return;
        if (pageFetch && c.WaitForClientClose(std::chrono::seconds(20)))
            ++PageFetchesEndedAtTheHeaders;
        else if (c.Send(ClipBytes))
            (pageFetch ? PageFetchBodyBytes : YtDlpBodyBytes) += ClipBytes.size();
        if (pageFetch)
            ++PageFetchesAnswered;
    }

    QStringList OutputNames() const { return QDir(Output.path()).entryList(QDir::Files, QDir::Name); }

    // The site: today's page and its clip, a feed held after its first request, a test's own files.
    void Answer(const ReceivedRequest& request, ServerConnection& c)
    {
        const std::string site = "/site/";
        const QString sitePath = SiteFolder + "/" + QString::fromStdString(request.Target.substr(site.size() - 1));
        if (request.Target == "/watch?v=today")
            c.Send(Response(200, "OK", {"Content-Type: text/html; charset=utf-8"}, TodaysPage));
        else if (request.Target == "/media/clip.mp4")
            SendClipInTwoParts(c);
        else if (request.Target == "/files/clip.mp4")
            SendVideoFile(request, c);
        else if (request.Target == "/held/feed.xml" && HeldRequests++ > 0)
            c.WaitForStop(std::chrono::minutes(5));
        else if (request.Target == "/held/feed.xml")
            c.Send(Response(200, "OK", {"Content-Type: application/rss+xml"}, test::ReadAll(SiteFolder + "/feed.xml").toStdString()));
        else if (!SiteFolder.isEmpty() && request.Target.rfind(site, 0) == 0 &&
                 request.Target.find("..") == std::string::npos && QFileInfo(sitePath).isFile())
            c.Send(Response(200, "OK", {}, test::ReadAll(sitePath).toStdString()));
        else
            c.Send(Response(404, "Not Found", {}, ""));
    }

    QTemporaryDir Clip;
    std::string ClipBytes;
    QStringList Seen;
    // Set on the window's thread, read by the server's.
    std::atomic<bool> PartSeen{false};
    // The files of a test's own pages, served below /site/; set before the job starts.
    QString SiteFolder;
    // Requests for /held/feed.xml after the first are answered only once the server stops.
    std::atomic<int> HeldRequests{0};
    // What /files/clip.mp4 saw.
    static constexpr const char* PageFetchUserAgent = "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)";
    std::atomic<int> PageFetches{0};
    std::atomic<int> PageFetchesEndedAtTheHeaders{0};
    std::atomic<int> PageFetchesAnswered{0};
    std::atomic<std::size_t> PageFetchBodyBytes{0};
    std::atomic<std::size_t> YtDlpBodyBytes{0};
};

TEST_F(YtDlpJobsTest, ATodaysPageBecomesAPspVideoOrAnMp3TitledFromThePage)
{
    for (const bool mp3 : {false, true}) {
        SCOPED_TRACE(mp3 ? "MP3" : "PSP video");
        const QStringList log = Convert(SiteUrl("/watch?v=today"), mp3);

        ASSERT_FALSE(log.isEmpty());
        const QString finish = mp3 ? "Output audio file: " : "Output video file: ";
        ASSERT_TRUE(log.last().startsWith(finish)) << log.join(" | ").toStdString();
        const QString output = log.last().mid(finish.size());
        // yt-dlp's generic extractor names the video after the page.
        EXPECT_TRUE(QFileInfo(output).fileName().startsWith("A clip of today")) << output.toStdString();
        EXPECT_EQ(QFileInfo(output).absolutePath(), Output.path());
        EXPECT_TRUE(log.contains("Downloading with yt-dlp ...")) << log.join(" | ").toStdString();
        const QString read = QString("Read bytes: %1kb / %1kb ...").arg(ClipBytes.size() / 1024);
        EXPECT_TRUE(log.contains(read)) << log.join(" | ").toStdString();
        // On the way the line gave the clip's size as the total, ahead of what had come.
        EXPECT_TRUE(std::any_of(Seen.begin(), Seen.end(), [this](const QString& line) { return ShowsPartOfTheClip(line); }))
            << Seen.join(" | ").toStdString();
        EXPECT_TRUE(test::MediaMeets(output, {mp3 ? test::Mp3Audio() : test::PspVideo(),
                                              test::DurationNear(ClipSeconds, test::FrameDurationTolerance)}));
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "the download and its folder are gone";
        QFile::remove(output);
    }
}

// A video file's address typed alone (a feed's enclosure, say): Clipora's own fetch ends once the
// file's headers say it is no page, and yt-dlp alone downloads it.
TEST_F(YtDlpJobsTest, AVideoFilesAddressIsDownloadedOnlyByYtDlp)
{
    const QStringList log = Convert(SiteUrl("/files/clip.mp4"), false);

    ASSERT_FALSE(log.isEmpty());
    ASSERT_TRUE(log.last().startsWith("Output video file: ")) << log.join(" | ").toStdString();
    EXPECT_TRUE(test::MediaMeets(log.last().mid(19), {test::PspVideo(), test::DurationNear(ClipSeconds, test::FrameDurationTolerance)}));
    ASSERT_TRUE(test::WaitUntil([&] { return PageFetchesAnswered.load() == PageFetches.load(); }));
    EXPECT_EQ(PageFetches.load(), 1);
    EXPECT_EQ(PageFetchesEndedAtTheHeaders.load(), 1);
    EXPECT_EQ(PageFetchBodyBytes.load(), 0u);
    EXPECT_GE(YtDlpBodyBytes.load(), ClipBytes.size());
    // The fetch's line gives the file's size and that none of it was read; yt-dlp's line the whole.
    const qsizetype ytDlp = log.indexOf("Downloading with yt-dlp ...");
    ASSERT_GT(ytDlp, 0) << log.join(" | ").toStdString();
    const qsizetype kb = static_cast<qsizetype>(ClipBytes.size()) / 1024;
    EXPECT_EQ(log.mid(0, ytDlp), QStringList({"Connecting to 127.0.0.1.", QString("Read bytes: 0kb / %1kb ...").arg(kb)}))
        << log.join(" | ").toStdString();
    EXPECT_EQ(log.mid(ytDlp + 1, 1), QStringList{QString("Read bytes: %1kb / %1kb ...").arg(kb)}) << log.join(" | ").toStdString();
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "the download and its folder are gone";
}

TEST_F(YtDlpJobsTest, SeveralPageAddressesTypedTogetherBecomeARow)
{
    QTemporaryDir site(Clip.filePath("site-XXXXXX"));
    MakeFeed(site, {{"Lecture one", "one.mp4"}});
    // The same page twice: a row converts what is new to the folder, so the second is the first.
    const QStringList addresses = {SiteUrl("/watch?v=today"), SiteUrl("/site/one.mp4"), SiteUrl("/watch?v=today")};
    const QStringList log = Convert(addresses.join("  \n"), false);

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(log.contains(QString("File %1 of 3: ").arg(i + 1) + addresses.at(i))) << log.join(" | ").toStdString();
    EXPECT_EQ(log.last(), "Converted 3 of 3 files.");
    const QStringList outputs = OutputNames();
    ASSERT_EQ(outputs.size(), 2) << outputs.join(", ").toStdString();
    EXPECT_TRUE(outputs.contains("one.mp4"));
    EXPECT_EQ(log.filter(QRegularExpression("^Already converted: A clip of today")).size(), 1) << log.join(" | ").toStdString();
    for (const QString& output : outputs)
        EXPECT_TRUE(test::IsPspVideo(Output.filePath(output)));

    // One page typed alone is converted as asked, even when it is in the folder already.
    const QStringList again = Convert(addresses.at(0), false);
    EXPECT_TRUE(again.last().startsWith("Output video file: ")) << again.join(" | ").toStdString();
    EXPECT_EQ(OutputNames().size(), 3);
}

// A feed whose items enclose videos is a playlist to yt-dlp: it is listed, each entry converted as a
// file of the row and named after its title as listed; the next run into the same folder converts
// only what is no longer there.
TEST_F(YtDlpJobsTest, AFeedsEntriesBecomeARowAndTheNextRunConvertsOnlyWhatIsNew)
{
    QTemporaryDir site(Clip.filePath("site-XXXXXX"));
    // Two enclosures of one file name, as a feed with a folder per episode has them: yt-dlp takes
    // the same id ("video") from both, so the id alone cannot tell them apart.
    const std::vector<std::pair<QString, QString>> items = {
        {"Lecture one", "a/video.mp4"}, {"Lecture two", "b/video.mp4"}, {"Lecture three", "three.mp4"}};
    MakeFeed(site, items);
    const QString feed = SiteUrl("/site/feed.xml");

    const QStringList first = Convert(feed, false);
    EXPECT_TRUE(first.contains("Playlist: A course of today, 3 videos.")) << first.join(" | ").toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(first.contains(QString("File %1 of 3: ").arg(i + 1) + items[i].first)) << first.join(" | ").toStdString();
    EXPECT_EQ(first.last(), "Converted 3 of 3 files.");
    const QStringList converted = {"Lecture one.mp4", "Lecture three.mp4", "Lecture two.mp4"};
    EXPECT_EQ(OutputNames(), converted);
    for (const QString& output : OutputNames())
        EXPECT_TRUE(test::MediaMeets(Output.filePath(output),
                                     {test::PspVideo(), test::DurationNear(2.0, test::FrameDurationTolerance)}));
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "every job's folder is gone";

    const QStringList second = Convert(feed, false);
    for (const auto& item : items)
        EXPECT_TRUE(second.contains("Already converted: " + item.first)) << second.join(" | ").toStdString();
    EXPECT_EQ(second.count("Downloading with yt-dlp ..."), 1) << "only the listing ran yt-dlp";
    EXPECT_EQ(second.last(), "Converted 3 of 3 files.");
    EXPECT_EQ(OutputNames(), converted);

    ASSERT_TRUE(QFile::remove(Output.filePath("Lecture two.mp4")));
    const QStringList third = Convert(feed, false);
    EXPECT_FALSE(third.contains("Already converted: Lecture two")) << third.join(" | ").toStdString();
    EXPECT_TRUE(third.contains("Already converted: Lecture three")) << third.join(" | ").toStdString();
    EXPECT_TRUE(third.contains("Output video file: " + OutFolder() + "Lecture two.mp4")) << third.join(" | ").toStdString();
    EXPECT_EQ(OutputNames(), converted);

    // An MP3 is another output than the video: the same entries are new to it.
    const QStringList audio = Convert(feed, true);
    EXPECT_FALSE(audio.join('\n').contains("Already converted")) << audio.join(" | ").toStdString();
    EXPECT_EQ(audio.last(), "Converted 3 of 3 files.");
}

// A channel lists its tabs, each a playlist again, so an entry may be opened as a playlist; but a
// feed that encloses itself must not open without end.
TEST_F(YtDlpJobsTest, AFeedThatEnclosesItselfIsOpenedOnlyTwiceDeep)
{
    QTemporaryDir site(Clip.filePath("site-XXXXXX"));
    MakeFeed(site, {{"Lecture one", "one.mp4"}});
    const QString feed = test::ReadAll(site.filePath("feed.xml"));
    test::WriteTestFile(site.filePath("feed.xml"),
                        QString(feed).replace("<item>", "<item><title>The course again</title><enclosure url=\"" +
                                                            SiteUrl("/site/feed.xml") + "\" type=\"application/rss+xml\"/></item>\n<item>")
                            .toUtf8());

    const QStringList log = Convert(SiteUrl("/site/feed.xml"), false);
    EXPECT_EQ(log.count("Playlist: A course of today, 2 videos."), 3) << log.join(" | ").toStdString();
    EXPECT_TRUE(log.contains("A playlist inside a playlist's entry is not opened.")) << log.join(" | ").toStdString();
    EXPECT_TRUE(log.contains("Already converted: Lecture one")) << log.join(" | ").toStdString();
    EXPECT_EQ(log.last(), "Converted 2 of 3 files.");
    EXPECT_EQ(OutputNames(), QStringList{"Lecture one.mp4"});
}

TEST_F(YtDlpJobsTest, APlaylistLongerThanTheLimitConvertsItsFirstEntriesAndSaysSo)
{
    QTemporaryDir site(Clip.filePath("site-XXXXXX"));
    MakeFeed(site, {{"Lecture one", "one.mp4"}, {"Lecture two", "two.mp4"}, {"Lecture three", "three.mp4"}});
    Tools.WriteSettings(SiteSettings("playlistlimit=2\n"));

    const QStringList log = Convert(SiteUrl("/site/feed.xml"), true);
    EXPECT_TRUE(log.contains("Playlist: A course of today, 3 videos.")) << log.join(" | ").toStdString();
    EXPECT_TRUE(log.contains("The playlist holds 3 videos; the first 2 are converted.")) << log.join(" | ").toStdString();
    EXPECT_TRUE(log.contains("File 2 of 2: Lecture two")) << log.join(" | ").toStdString();
    EXPECT_EQ(log.last(), "Converted 2 of 2 files.");
    EXPECT_EQ(OutputNames(), QStringList({"Lecture one.mp3", "Lecture two.mp3"}));
}

TEST_F(YtDlpJobsTest, StopDuringTheListingEndsTheRowAndYtDlp)
{
    QTemporaryDir site(Clip.filePath("site-XXXXXX"));
    MakeFeed(site, {{"Lecture one", "one.mp4"}});
    Form->PageEdit->setText(SiteUrl("/held/feed.xml"));
    Form->ConvertButton->click();
    // yt-dlp has asked for the feed, which the site holds back.
    ASSERT_TRUE(test::RunUntil([&] { return HeldRequests.load() >= 2 || !Form->JobRunning(); }, 60000))
        << Form->Log.Lines().join(" | ").toStdString();
    ASSERT_TRUE(Form->JobRunning()) << Form->Log.Lines().join(" | ").toStdString();
    const pid_t ytDlp = FormTestAccess::ToolPid(*Form);
    ASSERT_GT(ytDlp, 0);

    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd());
    const QStringList log = Form->Log.Lines();
    EXPECT_TRUE(log.contains("Stopped.")) << log.join(" | ").toStdString();
    EXPECT_FALSE(log.join('\n').contains("File 1 of")) << log.join(" | ").toStdString();
    EXPECT_TRUE(test::RunUntil([&] { return test::ProcessGone(ytDlp) && test::GroupGone(ytDlp); }, 10000))
        << "yt-dlp outlived the stop";
    EXPECT_EQ(OutputNames(), QStringList{});
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
    EXPECT_EQ(Form->ConvertButton->text(), "&Convert");
}

TEST_F(YtDlpJobsTest, StopDuringTheThirdEntryKeepsTheFirstTwoAndStartsNoMore)
{
    QTemporaryDir site(Clip.filePath("site-XXXXXX"));
    MakeFeed(site, {{"Lecture one", "one.mp4"}, {"Lecture two", "two.mp4"}, {"Lecture three", "three.mp4"},
                    {"Lecture four", "four.mp4"}});
    Form->PageEdit->setText(SiteUrl("/site/feed.xml"));
    Form->ConvertButton->click();
    ASSERT_TRUE(test::RunUntil([&] { return Form->Log.Lines().contains("File 3 of 4: Lecture three") || !Form->JobRunning(); },
                               120000));
    ASSERT_TRUE(Form->JobRunning()) << Form->Log.Lines().join(" | ").toStdString();

    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd());
    const QStringList log = Form->Log.Lines();
    EXPECT_TRUE(log.contains("Stopped.")) << log.join(" | ").toStdString();
    EXPECT_FALSE(log.join('\n').contains("File 4 of 4")) << log.join(" | ").toStdString();
    EXPECT_FALSE(log.join('\n').contains("Converted 2 of 4")) << log.join(" | ").toStdString();
    EXPECT_EQ(OutputNames(), QStringList({"Lecture one.mp4", "Lecture two.mp4"}));
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
}

TEST_F(YtDlpJobsTest, APageWithTheOldMarkersTakesTheOldWay)
{
    const std::string id = "Xy3_kq-9AbC";
    const std::string token = "OEgsToPDskJ8mXh4vq2Lw";
    const QString flv = Clip.path() + "/x.flv";
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                                         "-f", "lavfi", "-i", "sine", "-t", "3", "-c:v", "flv", "-c:a",
                                         "libmp3lame", "-ar", "44100", flv}));
    const std::string flvBytes = test::ReadAll(flv).toStdString();
    test::LocalHttpServer oldSite([&](const ReceivedRequest& request, ServerConnection& c) {
        if (request.Target == "/watch?v=" + id)
            c.Send(Response(200, "OK", {"Content-Type: text/html"}, test::WatchPage(id, token)));
        else if (request.Target == test::StreamTarget(id, token))
            c.Send(Response(200, "OK", {"Content-Type: video/x-flv"}, flvBytes));
        else
            c.Send(Response(404, "Not Found", {}, ""));
    });
    Form.reset();
    Tools.WriteSettings(QString("[convert]\nsite=http://127.0.0.1:%1\n").arg(oldSite.Port()));
    CreateForm();
    Form->PageRadioButton->setChecked(true);
    Form->FolderEdit->setText(Output.path());

    const QStringList log = Convert(QString("http://127.0.0.1:%1/watch?v=").arg(oldSite.Port()) +
                                        QString::fromStdString(id),
                                    false);
    EXPECT_EQ(log.last(), "Output video file: " + OutFolder() + "Some clip.mp4") << log.join(" | ").toStdString();
    EXPECT_FALSE(Seen.contains("Downloading with yt-dlp ...")) << Seen.join(" | ").toStdString();
    ASSERT_EQ(oldSite.Requests().size(), 2u);
    EXPECT_EQ(oldSite.Requests()[1].Target, test::StreamTarget(id, token));
    oldSite.Stop();
}

// A film page of today: its video in DASH with an English and a Japanese sound track (a tone each)
// and an English subtitle track, as a site that offers several languages serves it.
TEST_F(YtDlpJobsTest, APagesSoundInTheChosenLanguageAndItsSubtitlesDrawnIn)
{
    // Outside the temporary folder, which the job must leave empty.
    QTemporaryDir site(Clip.filePath("site-XXXXXX"));
    const auto tone = [](int hz) { return "sine=frequency=" + QString::number(hz) + ":sample_rate=48000:duration=3"; };
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "color=c=gray:size=640x360:rate=25:duration=3", "-f", "lavfi", "-i", tone(440),
                                         "-f", "lavfi", "-i", tone(1000), "-map", "0:v", "-map", "1:a", "-map", "2:a",
                                         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                         "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=jpn",
                                         "-adaptation_sets", "id=0,streams=v id=1,streams=1 id=2,streams=2", "-f", "dash",
                                         site.filePath("film.mpd")}));
    test::WriteTestFile(site.filePath("film.en.vtt"), "WEBVTT\n\n00:00:00.000 --> 00:00:03.000\nWORDS OF THE PAGE\n");
    test::WriteTestFile(site.filePath("watch.html"),
                        "<!DOCTYPE html>\n<html><head><title>A film of today</title></head>\n<body>\n<video controls>"
                        "<source src=\"/site/film.mpd\" type=\"application/dash+xml\">"
                        "<track kind=\"subtitles\" srclang=\"en\" label=\"English\" src=\"/site/film.en.vtt\">"
                        "</video>\n</body></html>\n");
    SiteFolder = site.path();
    const QString address = SiteUrl("/site/watch.html");
    const auto convert = [&](const QString& sound, SubtitleMode subtitles) {
        MediaOptions options;
        options.Sound = sound;
        options.Subtitles = subtitles;
        options.SubtitleLanguage = "en";
        WriteMediaOptions(Tools.Path() + SettingsFileName, options);
        const QStringList log = Convert(address, false);
        EXPECT_TRUE(log.last().startsWith("Output video file: ")) << log.join(" | ").toStdString();
        return log;
    };

    const QStringList japanese = convert("ja", SubtitleMode::Foreign);
    EXPECT_TRUE(japanese.contains("Sound: Japanese; subtitles: English, drawn into the picture."))
        << japanese.join(" | ").toStdString();
    const QString drawn = japanese.last().section("Output video file: ", 1);
    EXPECT_TRUE(test::MediaMeets(drawn, {test::PspVideo(), test::DurationNear(ClipSeconds, test::FrameDurationTolerance)}));
    EXPECT_NEAR(test::ToneOf(drawn), 1000, 20);

    const QStringList english = convert("en", SubtitleMode::Never);
    EXPECT_FALSE(english.join('\n').contains("subtitles: English")) << english.join(" | ").toStdString();
    const QString plain = english.last().section("Output video file: ", 1);
    EXPECT_NEAR(test::ToneOf(plain), 440, 20);
    EXPECT_TRUE(test::DrawnOnlyAtTheBottom(drawn, plain));
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "the download, its subtitles and its folder are gone";
}

// On a PSP's stick the video's picture is the page's own (its player's poster here), not a frame.
TEST_F(YtDlpJobsTest, APagesVideoOnAStickGetsThePagesOwnPicture)
{
    const QString unavailable = test::FatVolume::Unavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    test::FatVolume stick({"PSP/GAME"});
    ASSERT_TRUE(stick.Mounted()) << stick.Error.toStdString();
    QTemporaryDir site(Clip.filePath("site-XXXXXX"));
    // A magenta poster, a colour the clip's picture nowhere has at its middle.
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0xFF00FF:size=640x360",
                                         "-frames:v", "1", site.filePath("poster.jpg")}));
    test::WriteTestFile(site.filePath("watch.html"),
                        "<!DOCTYPE html>\n<html><head><title>A clip with a poster</title></head>\n<body>\n"
                        "<video controls poster=\"/site/poster.jpg\"><source src=\"/media/clip.mp4\" "
                        "type=\"video/mp4\"></video>\n</body></html>\n");
    SiteFolder = site.path();
    Form->FolderEdit->setText(stick.Root());

    const QStringList log = Convert(SiteUrl("/site/watch.html"), false);
    const QString video = log.last().section("Output video file: ", 1);
    ASSERT_TRUE(video.startsWith(stick.Root() + "/VIDEO/")) << log.join(" | ").toStdString();
    const QString picture = CompanionPath(video, ".JPG");
    ASSERT_TRUE(QFile::exists(picture)) << test::EntriesBelow(stick.Root()).join(", ").toStdString();
    EXPECT_LE(QFileInfo(picture).size(), 8 * 1024);
    const std::optional<QByteArray> middle = test::RunTool(
        "ffmpeg", {"-v", "error", "-i", picture, "-vf", "crop=2:2:80:60", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                   "rgb24", "-"});
    ASSERT_TRUE(middle && middle->size() == 12);
    EXPECT_GT(uchar(middle->at(0)), 200);
    EXPECT_LT(uchar(middle->at(1)), 60);
    EXPECT_GT(uchar(middle->at(2)), 200);
    // The stick's image lies in the temporary folder too; the job's own folder is gone.
    EXPECT_EQ(test::EntriesBelow(Temp.path()).filter(QRegularExpression("^clipora-")), QStringList{})
        << "the page's picture went with the job's folder";
}

}  // namespace
}  // namespace clipora
