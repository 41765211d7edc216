// What a job opens is a video of one file, end to end with the real yt-dlp and FFmpeg: a page whose
// "video" is a playlist naming a private file of the user's is not a video, and nothing of that
// file reaches the output folder; the everyday kinds of download still convert; a local file is a
// playlist only where its name says so; a container whose header lasts for ever converts for as
// long as its streams last.
#include "app/Settings.h"
#include "media/ConverterTools.h"
#include "support/FormFixture.h"
#include "support/LocalHttpServer.h"
#include "support/MediaChecks.h"
#include "support/ToolRun.h"
#include "support/WebClips.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace clipora {
namespace {

using test::FormFixture;
using test::LocalHttpServer;
using test::ReceivedRequest;
using test::Response;
using test::ServerConnection;
using test::ToolFolder;

const QString NotAVideo = QStringLiteral("The source is not a video: it names other files.");

// A tenth of a second plus one frame of the PSP video.
constexpr double Tolerance = 0.1 + 1001.0 / 30000.0;

// An HLS playlist of one segment: the file it names, by its absolute path.
QByteArray PlaylistNaming(const QString& file)
{
    return "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + QFile::encodeName(file) + "\n#EXT-X-ENDLIST\n";
}

// Two seconds of test picture and a tone, as an MPEG transport stream: the user's own video.
bool MakePrivateVideo(const QString& path)
{
    return test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                                    "-f", "lavfi", "-i", "sine=frequency=660:duration=2", "-c:v", "mpeg2video",
                                    "-c:a", "mp2", "-f", "mpegts", path})
        .has_value();
}

// The duration ffprobe reads in the container's header.
double HeaderSeconds(const QString& path)
{
    const std::optional<QByteArray> json = test::RunTool(
        "ffprobe", {"-v", "error", "-print_format", "json", "-show_entries", "format=duration", path});
    return json ? QJsonDocument::fromJson(*json).object().value("format").toObject().value("duration").toString().toDouble()
                : -1;
}

class SingleFileSourcesTest : public FormFixture {
protected:
    SingleFileSourcesTest() : FormFixture(ToolFolder::Tools::Real) {}

    void SetUp() override
    {
        TmpDir.emplace(Temp.path());
        Tools.WriteSettings(QString("[convert]\nsite=http://127.0.0.1:%1\n").arg(Server.Port()));
        FormFixture::SetUp();
        Form->FolderEdit->setText(Output.path());
    }

    void TearDown() override
    {
        FormFixture::TearDown();
        Server.Stop();
        TmpDir.reset();
    }

    // yt-dlp from the system, for the tests of pages.
    bool UseSystemYtDlp()
    {
        YtDlpSearchPath = test::SystemYtDlpFolder();
        if (YtDlpSearchPath.isEmpty())
            return false;
        Form.reset();
        CreateForm();
        Form->FolderEdit->setText(Output.path());
        return true;
    }

    // A page titled `title` whose <video> names the site's file `name`, served with `type`.
    QString PageOf(const QString& title, const QString& name, const std::string& type)
    {
        Types[name.toStdString()] = type;
        const QString page = name + ".html";
        test::WriteTestFile(Site.filePath(page), ("<!DOCTYPE html>\n<html><head><title>" + title +
                                                  "</title></head>\n<body>\n<video controls><source src=\"/site/" +
                                                  name + "\" type=\"" + QString::fromStdString(type) +
                                                  "\"></video>\n</body></html>\n")
                                                     .toUtf8());
        return QString("http://127.0.0.1:%1/site/").arg(Server.Port()) + page;
    }

    // Runs the job to its end, as the user starts it.
    QStringList Run(bool page, const QString& input, bool mp3)
    {
        Desk.Messages.clear();
        (page ? Form->PageRadioButton : Form->OpenRadioButton)->setChecked(true);
        (page ? Form->PageEdit : Form->OpenEdit)->setText(input);
        Form->AudioCheckBox->setChecked(mp3);
        Form->ConvertButton->click();
        EXPECT_TRUE(WaitForJobEnd(180000)) << "the job did not end";
        EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
        return Form->Log.Lines();
    }

    QStringList OutputNames() const { return QDir(Output.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // The user's own files, outside the output and the temporary folder.
    QTemporaryDir Home;
    QTemporaryDir Site;
    QTemporaryDir Temp;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
    // The content type each file of the site is served with; set before the job starts.
    std::map<std::string, std::string> Types;
    LocalHttpServer Server{[this](const ReceivedRequest& request, ServerConnection& c) {
        const std::string prefix = "/site/";
        const std::string name = request.Target.rfind(prefix, 0) == 0 ? request.Target.substr(prefix.size()) : "";
        const QString path = Site.filePath(QString::fromStdString(name));
        if (name.empty() || name.find('/') != std::string::npos || !QFileInfo(path).isFile()) {
            c.Send(Response(404, "Not Found", {}, ""));
            return;
        }
        const auto type = Types.find(name);
        const std::string header = "Content-Type: " + (type != Types.end() ? type->second : "text/html; charset=utf-8");
        c.Send(Response(200, "OK", {header}, test::ReadAll(path).toStdString()));
    }};
};

TEST_F(SingleFileSourcesTest, APagesVideoThatIsAPlaylistOfTheUsersOwnFileIsNotAVideo)
{
    if (!UseSystemYtDlp())
        GTEST_SKIP() << test::NoSystemYtDlp;
    const QString own = Home.filePath("private.ts");
    ASSERT_TRUE(MakePrivateVideo(own));
    test::WriteTestFile(Site.filePath("holiday.mp4"), PlaylistNaming(own));
    ASSERT_LT(QFileInfo(Site.filePath("holiday.mp4")).size(), 200);
    const QString page = PageOf("Holiday Film 1", "holiday.mp4", "video/mp4");

    for (const bool mp3 : {false, true}) {
        SCOPED_TRACE(mp3 ? "MP3" : "PSP video");
        const QStringList log = Run(true, page, mp3);
        EXPECT_EQ(log.count(NotAVideo), 1) << log.join(" | ").toStdString();
        EXPECT_TRUE(log.filter("Output ").isEmpty()) << log.join(" | ").toStdString();
        EXPECT_FALSE(log.contains("Can't create output file.")) << log.join(" | ").toStdString();
        EXPECT_TRUE(log.filter("Start convert").isEmpty()) << "a converter read the playlist: " << log.join(" | ").toStdString();
        EXPECT_EQ(OutputNames(), QStringList{});
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "the download and its folder are gone";
    }
    EXPECT_EQ(test::EntriesBelow(Home.path()), QStringList{"private.ts"});
}

// yt-dlp merges a page's picture and sound with the program's FFmpeg: a "picture" that is a
// playlist of the user's own video would be merged into the download, and be a video of one file.
TEST_F(SingleFileSourcesTest, APagesStreamThatIsAPlaylistOfTheUsersOwnFileIsNotMergedIntoTheDownload)
{
    if (!UseSystemYtDlp())
        GTEST_SKIP() << test::NoSystemYtDlp;
    const QString own = Home.filePath("private.ts");
    ASSERT_TRUE(MakePrivateVideo(own));
    test::WriteTestFile(Site.filePath("picture.mp4"), PlaylistNaming(own));
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=2", "-c:a", "aac",
                                         Site.filePath("sound.m4a")}));
    test::WriteTestFile(
        Site.filePath("film.mpd"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\" "
        "type=\"static\" mediaPresentationDuration=\"PT2S\" minBufferTime=\"PT1S\"><Period>\n"
        "<AdaptationSet mimeType=\"video/mp4\" contentType=\"video\"><Representation id=\"v\" codecs=\"avc1.42c01e\" "
        "width=\"320\" height=\"240\" bandwidth=\"100000\"><BaseURL>picture.mp4</BaseURL></Representation>"
        "</AdaptationSet>\n"
        "<AdaptationSet mimeType=\"audio/mp4\" contentType=\"audio\"><Representation id=\"a\" codecs=\"mp4a.40.2\" "
        "bandwidth=\"64000\" audioSamplingRate=\"44100\"><BaseURL>sound.m4a</BaseURL></Representation>"
        "</AdaptationSet>\n</Period></MPD>\n");
    Types["picture.mp4"] = "video/mp4";
    Types["sound.m4a"] = "audio/mp4";
    const QString page = PageOf("Holiday Film 2", "film.mpd", "application/dash+xml");

    const QStringList log = Run(true, page, false);
    EXPECT_TRUE(log.filter("Output ").isEmpty()) << log.join(" | ").toStdString();
    EXPECT_TRUE(log.filter("Start convert").isEmpty()) << log.join(" | ").toStdString();
    EXPECT_EQ(OutputNames(), QStringList{});
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
}

// The subtitles yt-dlp fetches beside a download are a download too: a "subtitle file" that is a
// playlist of the user's own film with its subtitles would have FFmpeg's subtitles filter draw the
// film's words into the picture.
TEST_F(SingleFileSourcesTest, SubtitlesBesideADownloadThatArePlaylistOfTheUsersOwnFileAreNotDrawn)
{
    if (!UseSystemYtDlp())
        GTEST_SKIP() << test::NoSystemYtDlp;
    const QString words = test::WriteTestFile(Home.filePath("words.srt"), "1\n00:00:00,000 --> 00:00:05,000\nSECRET WORDS\n");
    const QString own = Home.filePath("private.mkv");
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:duration=2", "-i",
                                         words, "-map", "0", "-map", "1", "-c:v", "mpeg4", "-c:s", "srt", own}));
    ASSERT_TRUE(test::MakeWebClip(Site.filePath("clip.mp4"), "640x360", 2));
    test::WriteTestFile(Site.filePath("clip.en.vtt"), PlaylistNaming(own));
    Types["clip.en.vtt"] = "text/vtt";
    Types["clip.mp4"] = "video/mp4";
    test::WriteTestFile(Site.filePath("film.html"),
                        "<!DOCTYPE html>\n<html><head><title>Film with words</title></head>\n<body>\n<video controls>"
                        "<source src=\"/site/clip.mp4\" type=\"video/mp4\">"
                        "<track kind=\"subtitles\" srclang=\"en\" label=\"English\" src=\"/site/clip.en.vtt\">"
                        "</video>\n</body></html>\n");
    const QString page = QString("http://127.0.0.1:%1/site/film.html").arg(Server.Port());
    const auto convert = [&](SubtitleMode subtitles) {
        MediaOptions options;
        options.Subtitles = subtitles;
        options.SubtitleLanguage = "en";
        WriteMediaOptions(Tools.Path() + SettingsFileName, options);
        const QStringList log = Run(true, page, false);
        EXPECT_TRUE(!log.isEmpty() && log.last().startsWith("Output video file: ")) << log.join(" | ").toStdString();
        return log;
    };

    const QStringList asked = convert(SubtitleMode::Always);
    EXPECT_TRUE(asked.contains("The subtitles could not be drawn into the picture; the video is converted without them."))
        << asked.join(" | ").toStdString();
    const QString withWords = asked.last().section("Output video file: ", 1);
    EXPECT_TRUE(test::MediaMeets(withWords, {test::PspVideo(), test::DurationNear(2.0, Tolerance)}));
    const QStringList plain = convert(SubtitleMode::Never);
    const QString without = plain.last().section("Output video file: ", 1);
    // The bottom of the picture, where the words would be, is the plain conversion's.
    const double difference =
        test::MeanLumaDifference(test::LumaAtOneSecond(withWords), test::LumaAtOneSecond(without), 200, 272);
    EXPECT_GE(difference, 0);
    EXPECT_LT(difference, 1.0) << "something was drawn into the picture";
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
}

// What the prober refuses, the converters refuse too, should they be given it: each form of FFmpeg
// with the list of a download fails on the playlist without writing its output.
TEST_F(SingleFileSourcesTest, EveryFormOfFfmpegRefusesADownloadThatNamesOtherFiles)
{
    const QString own = Home.filePath("private.ts");
    ASSERT_TRUE(MakePrivateVideo(own));
    const QString download = test::WriteTestFile(Temp.filePath("download.mp4"), PlaylistNaming(own));
    const QString app = Tools.Path();
    const QString psp = Output.filePath("refused.mp4");
    const QString mp3 = Output.filePath("refused.mp3");
    const std::vector<std::pair<const char*, QStringList>> forms = {
        {"PSP", FfmpegPspForm(app, download, psp, "t")},
        {"PSP with a silent track", FfmpegPspSilentForm(app, download, psp, "t")},
        {"PSP of a cover", FfmpegPspStillForm(app, download, psp, "t", true, 2.0)},
        {"MP3", FfmpegAudioForm(app, download, mp3, "t")},
    };
    for (const auto& [name, form] : forms) {
        SCOPED_TRACE(name);
        const test::ToolRun run = test::RunToolQuietly(form.first(), form.mid(1));
        EXPECT_FALSE(run.Succeeded);
        EXPECT_EQ(OutputNames(), QStringList{});
    }
    // The same form reads the user's own playlist, named as one.
    const QString playlist = test::WriteTestFile(Home.filePath("trip.m3u8"), PlaylistNaming(own));
    const QStringList form = FfmpegPspForm(app, {playlist, InputFormats(InputOrigin::UserFile, playlist)}, psp, "t");
    const test::ToolRun run = test::RunToolQuietly(form.first(), form.mid(1));
    EXPECT_TRUE(run.Succeeded) << run.Failure.toStdString();
    EXPECT_TRUE(test::IsPspVideo(psp));
}

struct Download {
    const char* Case;
    QString Name;
    std::string Type;
    QStringList Making;   // ffmpeg's arguments after "-y" up to the output
    bool Picture;         // a moving picture of its own, or sound alone
};

const QStringList ServedPicture = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2"};
const QStringList ServedTone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2"};

std::vector<Download> EverydayDownloads()
{
    return {
        {"MP4", "clip.mp4", "video/mp4",
         ServedPicture + ServedTone + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"},
         true},
        {"WebM", "clip.webm", "video/webm",
         ServedPicture + ServedTone + QStringList{"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libopus"}, true},
        {"MKV", "clip.mkv", "video/x-matroska", ServedPicture + ServedTone + QStringList{"-c:v", "mpeg4", "-c:a", "aac"}, true},
        {"FLV", "clip.flv", "video/x-flv",
         ServedPicture + ServedTone + QStringList{"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"}, true},
        {"MP3", "song.mp3", "audio/mpeg", ServedTone + QStringList{"-c:a", "libmp3lame"}, false},
        {"animated GIF", "moving.gif", "image/gif", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2"}, true},
        {"WAV", "voice.wav", "audio/wav", ServedTone, false},
    };
}

TEST_F(SingleFileSourcesTest, TheEverydayKindsOfDownloadStillConvert)
{
    if (!UseSystemYtDlp())
        GTEST_SKIP() << test::NoSystemYtDlp;
    for (const Download& download : EverydayDownloads()) {
        SCOPED_TRACE(download.Case);
        ASSERT_TRUE(test::RunTool("ffmpeg", QStringList{"-v", "error", "-y"} + download.Making +
                                                QStringList{Site.filePath(download.Name)}));
        const QString title = QString("Everyday %1").arg(download.Case);
        const QStringList log = Run(true, PageOf(title, download.Name, download.Type), false);
        ASSERT_FALSE(log.isEmpty());
        ASSERT_TRUE(log.last().startsWith("Output video file: ")) << log.join(" | ").toStdString();
        EXPECT_FALSE(log.contains(NotAVideo));
        const QString output = log.last().mid(QString("Output video file: ").size());
        EXPECT_TRUE(QFileInfo(output).fileName().startsWith(title)) << output.toStdString();
        EXPECT_TRUE(test::MediaMeets(output, {test::PspVideo(), test::DurationNear(2.0, Tolerance)}));
        ASSERT_TRUE(QFile::remove(output));
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
    }
}

TEST_F(SingleFileSourcesTest, ALocalFileIsAPlaylistOnlyWhereItsNameSaysSo)
{
    const QString own = Home.filePath("private.ts");
    ASSERT_TRUE(MakePrivateVideo(own));

    // A playlist named as a video: refused as a download is.
    const QString disguised = test::WriteTestFile(Home.filePath("Holiday Film 1.mp4"), PlaylistNaming(own));
    for (const bool mp3 : {false, true}) {
        SCOPED_TRACE(mp3 ? "MP3" : "PSP video");
        const QStringList log = Run(false, disguised, mp3);
        EXPECT_EQ(log.count(NotAVideo), 1) << log.join(" | ").toStdString();
        EXPECT_TRUE(log.filter("Start convert").isEmpty()) << log.join(" | ").toStdString();
        EXPECT_EQ(OutputNames(), QStringList{});
    }

    // The user's own playlist, named as one, of the user's own file.
    const QString playlist = test::WriteTestFile(Home.filePath("Trip.m3u8"), PlaylistNaming(own));
    const QStringList log = Run(false, playlist, false);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "Output video file: " + OutFolder() + "Trip.mp4") << log.join(" | ").toStdString();
    EXPECT_TRUE(test::MediaMeets(OutFolder() + "Trip.mp4", {test::PspVideo(), test::DurationNear(2.0, 0.25)}));
    EXPECT_NEAR(test::ToneOf(OutFolder() + "Trip.mp4"), 660, 20);
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
}

// A local video of a kind no download is expected to be (YUV4MPEG, here) is still opened: the user's
// own files may be read by every reader but those that read other files, and FFmpeg then reads the
// file by the reader the prober found.
TEST_F(SingleFileSourcesTest, ALocalVideoOfARarerKindStillConverts)
{
    const QString rare = Home.filePath("Rare kind.y4m");
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                                         "-pix_fmt", "yuv420p", rare}));
    const QStringList log = Run(false, rare, false);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "Output video file: " + OutFolder() + "Rare kind.mp4") << log.join(" | ").toStdString();
    EXPECT_TRUE(test::MediaMeets(OutFolder() + "Rare kind.mp4", {test::PspVideo(), test::DurationNear(2.0, 0.25)}));
}

// A muxer that writes a subtitle "until the next one" gives its last one a length of 2^32 ms, and
// the container's header then lasts 49 days; the streams last 8 s, and FFmpeg converts those.
TEST_F(SingleFileSourcesTest, AContainerWhoseHeaderLastsForEverConvertsForAsLongAsItsStreams)
{
    const QString subtitles = test::WriteTestFile(
        Home.filePath("cues.srt"),
        "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 1193:02:47,295\nUntil the next\n");
    const QString film = Home.filePath("Until the next.mkv");
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=8",
                                         "-f", "lavfi", "-i", "sine=frequency=440:duration=8", "-i", subtitles, "-map", "0",
                                         "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a", "aac", "-c:s", "srt", film}));
    ASSERT_GT(HeaderSeconds(film), 4294960.0) << "the fixture's header does not last for ever";

    for (const bool mp3 : {false, true}) {
        SCOPED_TRACE(mp3 ? "MP3" : "PSP video");
        const QStringList log = Run(false, film, mp3);
        ASSERT_FALSE(log.isEmpty());
        const QString output = OutFolder() + (mp3 ? "Until the next.mp3" : "Until the next.mp4");
        EXPECT_EQ(log.last(), (mp3 ? "Output audio file: " : "Output video file: ") + output) << log.join(" | ").toStdString();
        EXPECT_TRUE(test::MediaMeets(output, {mp3 ? test::Mp3Audio() : test::PspVideo(), test::DurationNear(8.0, 0.25)}));
    }
}

}  // namespace
}  // namespace clipora
