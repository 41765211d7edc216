// Watch pages of today, end to end with Debian's yt-dlp: a site on 127.0.0.1 serves a page without
// the old markers whose video an HTML5 <video> element names, and the real window hands it to
// yt-dlp, then to the real ffmpeg. A page in the old form still takes the old way.
#include "app/Settings.h"
#include "support/FatVolume.h"
#include "support/FormFixture.h"
#include "support/LocalHttpServer.h"
#include "support/MediaChecks.h"
#include "support/ToolRun.h"
#include "support/WatchPages.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace clipora {
namespace {

using test::FormFixture;
using test::LocalHttpServer;
using test::ReceivedRequest;
using test::Response;
using test::ServerConnection;
using test::ToolFolder;

constexpr double ClipSeconds = 3.0;
constexpr double DurationTolerance = 0.1 + 1001.0 / 30000.0;

const std::string TodaysPage =
    "<!DOCTYPE html>\n<html><head><title>A clip of today</title></head>\n<body>\n"
    "<video controls width=\"640\"><source src=\"/media/clip.mp4\" type=\"video/mp4\"></video>\n"
    "</body></html>\n";

class YtDlpJobsTest : public FormFixture {
protected:
    YtDlpJobsTest() : FormFixture(ToolFolder::Tools::Real) {}

    void SetUp() override
    {
        const QString system = QStandardPaths::findExecutable("yt-dlp");
        if (system.isEmpty())
            GTEST_SKIP() << "no yt-dlp on PATH: scripts/install-deps.sh installs Debian's";
        YtDlpSearchPath = QFileInfo(system).absolutePath();
        TmpDir.emplace(Temp.path());
        const QString clip = Clip.path() + "/clip.mp4";
        ASSERT_TRUE(test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                             "testsrc=size=640x360:rate=25:duration=3", "-f", "lavfi", "-i",
                                             "sine=duration=3", "-c:v", "libx264", "-preset", "ultrafast",
                                             "-pix_fmt", "yuv420p", "-c:a", "aac", clip}));
        ClipBytes = test::ReadAll(clip).toStdString();
        ASSERT_GT(ClipBytes.size(), 10000u);

        Tools.WriteSettings(QString("[convert]\nsite=http://127.0.0.1:%1\n").arg(Server.Port()));
        FormFixture::SetUp();
        Form->PageRadioButton->setChecked(true);
        Form->FolderEdit->setText(Output.path());
    }

    void TearDown() override
    {
        FormFixture::TearDown();
        Server.Stop();
        TmpDir.reset();
    }

    QString Page(const std::string& target) const
    {
        return QString("http://127.0.0.1:%1").arg(Server.Port()) + QString::fromStdString(target);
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

    QTemporaryDir Clip;
    QTemporaryDir Temp;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
    std::string ClipBytes;
    QStringList Seen;
    // Set on the window's thread, read by the server's.
    std::atomic<bool> PartSeen{false};
    // The files of a test's own pages, served below /site/; set before the job starts.
    QString SiteFolder;
    LocalHttpServer Server{[this](const ReceivedRequest& request, ServerConnection& c) {
        const std::string site = "/site/";
        const QString sitePath = SiteFolder + "/" + QString::fromStdString(request.Target.substr(site.size() - 1));
        if (request.Target == "/watch?v=today")
            c.Send(Response(200, "OK", {"Content-Type: text/html; charset=utf-8"}, TodaysPage));
        else if (request.Target == "/media/clip.mp4")
            SendClipInTwoParts(c);
        else if (!SiteFolder.isEmpty() && request.Target.rfind(site, 0) == 0 &&
                 request.Target.find("..") == std::string::npos && QFileInfo(sitePath).isFile())
            c.Send(Response(200, "OK", {}, test::ReadAll(sitePath).toStdString()));
        else
            c.Send(Response(404, "Not Found", {}, ""));
    }};
};

TEST_F(YtDlpJobsTest, ATodaysPageBecomesAPspVideoOrAnMp3TitledFromThePage)
{
    for (const bool mp3 : {false, true}) {
        SCOPED_TRACE(mp3 ? "MP3" : "PSP video");
        const QStringList log = Convert(Page("/watch?v=today"), mp3);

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
                                              test::DurationNear(ClipSeconds, DurationTolerance)}));
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "the download and its folder are gone";
        QFile::remove(output);
    }
}

TEST_F(YtDlpJobsTest, SeveralPageAddressesTypedTogetherBecomeARow)
{
    // The same page twice: the row converts it twice, the second output numbered.
    const QStringList addresses = {Page("/watch?v=today"), Page("/watch?v=today")};
    const QStringList log = Convert(addresses.join("  \n"), false);

    EXPECT_TRUE(log.contains("File 1 of 2: " + addresses.at(0))) << log.join(" | ").toStdString();
    EXPECT_TRUE(log.contains("File 2 of 2: " + addresses.at(1))) << log.join(" | ").toStdString();
    EXPECT_EQ(log.last(), "Converted 2 of 2 files.");
    const QStringList outputs = QDir(Output.path()).entryList(QDir::Files);
    ASSERT_EQ(outputs.size(), 2) << outputs.join(", ").toStdString();
    for (const QString& output : outputs)
        EXPECT_TRUE(test::IsPspVideo(Output.filePath(output)));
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
    LocalHttpServer oldSite([&](const ReceivedRequest& request, ServerConnection& c) {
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
    const QString address = Page("/site/watch.html");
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
    EXPECT_TRUE(test::MediaMeets(drawn, {test::PspVideo(), test::DurationNear(ClipSeconds, DurationTolerance)}));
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

    const QStringList log = Convert(Page("/site/watch.html"), false);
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
