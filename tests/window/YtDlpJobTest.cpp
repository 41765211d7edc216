// A watch page of today in the real window with a fake yt-dlp next to the program: the log while
// it downloads, the job that goes on as a local one on its file, what yt-dlp is given, and the
// window that stays alive and refuses to close meanwhile.
#include "support/LocalSiteFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <string>

namespace clipora {
namespace {

using A = FormTestAccess;

class YtDlpJobTest : public test::LocalSiteFixture {
protected:
    YtDlpJobTest()
    {
        SiteAnswer = [](const test::ReceivedRequest&, test::ServerConnection& c) {
            c.Send(test::Response(200, "OK", {},
                                  "<html><head><title>Today</title></head><body><video src=\"/v.mp4\"></video>"));
        };
    }

    void SetUp() override
    {
        LocalSiteFixture::SetUp();
        Tools.AddFakeTool("yt-dlp");
        Tools.SetPlan("ffmpeg", "out size=     100kB time=00:00:01.00\\r\noutput 100\n");
        Form->PageRadioButton->setChecked(true);
        Form->PageEdit->setText(Address());
        Form->FolderEdit->setText(Output.path());
    }

    QString Address() const { return SiteUrl("/watch?v=today&list=x"); }
    QString ArgsFile() const { return Reports.path() + "/yt-dlp.args"; }

    QTemporaryDir Reports;
};

TEST_F(YtDlpJobTest, TheDownloadShowsItsTransferLineAndTheJobGoesOnAsALocalOneTitledByYtDlp)
{
    // A title of path characters, quotes and a thousand letters: the output name keeps what the
    // filter keeps, fitted to the file system, inside the output folder. yt-dlp goes on from its
    // first transfer line only once the window has shown it and been asked to close meanwhile.
    const QString gate = Reports.path() + "/go";
    Tools.SetPlan("yt-dlp", "args " + ArgsFile() + "\n" +
                                R"(out [clipora-title] "../../etc/)" + QString(1000, 'T') + R"( \\"q\\" <x>"\n)" + "\n" +
                                R"(out [clipora-progress] 1024 NA\n)" + "\n" +
                                "wait-file " + gate + "\n" +
                                R"(out [clipora-progress] 5000 5000\n)" + "\n" +
                                "download mp4 5000\n");
    QStringList seen;
    int closeAttempts = 0;
    bool closedWhileDownloading = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (const QString& line : Form->Log.Lines()) {
            if (!seen.contains(line))
                seen << line;
        }
        if (seen.contains("Downloading with yt-dlp ...") && !seen.contains("Start convert video ...")) {
            ++closeAttempts;
            closedWhileDownloading = Form->close() || closedWhileDownloading;
        }
        if (seen.contains("Read bytes: 1kb ...") && closeAttempts > 3 && !QFile::exists(gate))
            test::WriteTestFile(gate);
    });
    watcher.start(20);
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(20000));

    EXPECT_TRUE(seen.contains("Read bytes: 1kb ...")) << seen.join(" | ").toStdString();
    EXPECT_GT(closeAttempts, 3) << "the window did not run its events while yt-dlp ran";
    EXPECT_FALSE(closedWhileDownloading) << "the window closed while yt-dlp ran";
    const QStringList log = Form->Log.Lines();
    ASSERT_GE(log.size(), 5);
    EXPECT_EQ(log.mid(log.size() - 5, 3),
              (QStringList{"Downloading with yt-dlp ...", "Read bytes: 4kb / 4kb ...", "Start convert video ..."}))
        << log.join(" | ").toStdString();
    ASSERT_TRUE(log.last().startsWith("Output video file: ")) << log.join(" | ").toStdString();
    const QString output = log.last().mid(19);
    EXPECT_EQ(QFileInfo(output).absolutePath(), Output.path());
    EXPECT_LE(QFile::encodeName(QFileInfo(output).fileName()).size(), 255);
    EXPECT_TRUE(QFileInfo(output).fileName().startsWith("etc" + QString(100, 'T'))) << output.toStdString();
    EXPECT_TRUE(QFile::exists(output));
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "the download and its folder stay behind";

    // The page address reached yt-dlp whole, last, after the end of its options.
    QList<QByteArray> argv = test::ReadAll(ArgsFile()).split('\0');
    argv.removeLast();
    ASSERT_GE(argv.size(), 3);
    EXPECT_EQ(QString::fromUtf8(argv.last()), Address());
    EXPECT_EQ(argv.at(argv.size() - 2), "--");
    EXPECT_TRUE(argv.contains("--ignore-config"));
}

// An MP3 of a page gets the tags the PSP's music player shows: the page's uploader as its artist,
// and the page's own picture, which yt-dlp fetched beside the download, as its cover.
TEST_F(YtDlpJobTest, AnMp3OfAPageNamesItsUploaderAndTakesThePagesPictureAsItsCover)
{
    Tools.SetPlan("clipora-probe", "exit 2\n");
    const QString ffmpegArgs = Reports.path() + "/ffmpeg.args";
    Tools.SetPlan("ffmpeg", "args " + ffmpegArgs + "\nout size=     100kB time=00:00:01.00\\r\noutput 100\n");
    Tools.SetPlan("yt-dlp", "args " + ArgsFile() + "\n" + R"(out [clipora-title] "A song"\n)" + "\n" +
                                R"(out [clipora-artist] {"uploader": "A Channel"}\n)" + "\n" +
                                "download jpg 100\ndownload mp4 5000\n");
    Form->AudioCheckBox->setChecked(true);
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(20000));

    EXPECT_EQ(Form->Log.Last(), "Output audio file: " + OutFolder() + "A song.mp3") << Form->Log.Text().toStdString();
    // yt-dlp was asked for the page's picture.
    EXPECT_TRUE(test::ReadAll(ArgsFile()).contains("--write-thumbnail"));
    QList<QByteArray> argv = test::ReadAll(ffmpegArgs).split('\0');
    argv.removeLast();
    EXPECT_TRUE(argv.contains("artist=A Channel")) << test::ReadAll(ffmpegArgs).replace('\0', ' ').toStdString();
    EXPECT_TRUE(std::any_of(argv.begin(), argv.end(), [](const QByteArray& arg) { return arg.endsWith("/download.jpg"); }))
        << "the page's picture is not the cover";
}

}  // namespace
}  // namespace clipora
