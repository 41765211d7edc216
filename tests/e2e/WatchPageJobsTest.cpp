// A watch-page address to a file the PSP plays, end to end: the real window, a site on
// 127.0.0.1 serving a watch page and an FLV stream, the real mencoder and ffmpeg.
#include "support/LocalSiteFixture.h"
#include "support/MediaChecks.h"
#include "support/ToolRun.h"
#include "support/WatchPages.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>
#include <string>

namespace clipora {
namespace {

using test::ReceivedRequest;
using test::Response;
using test::ServerConnection;

class WatchPageJobsTest : public test::LocalSiteFixture {
protected:
    // The clip the site serves lasts 3 s; the converted file keeps its length.
    static constexpr double ClipSeconds = 3.0;

    WatchPageJobsTest() : LocalSiteFixture(test::ToolFolder::Tools::Real)
    {
        SiteAnswer = [this](const ReceivedRequest& request, ServerConnection& c) {
            if (request.Target == "/watch?v=" + test::SiteVideoId)
                c.Send(Response(200, "OK", {"Content-Type: text/html; charset=utf-8"},
                                test::WatchPage(test::SiteVideoId, test::SiteToken, 0, PageTitle)));
            else if (request.Target == test::StreamTarget(test::SiteVideoId, test::SiteToken))
                c.Send(Response(200, "OK", {"Content-Type: video/x-flv"}, FlvBytes));
            else
                c.Send(Response(404, "Not Found", {}, ""));
        };
    }

    void SetUp() override
    {
        LocalSiteFixture::SetUp();
        const QString flv = Clip.path() + "/x.flv";
        ASSERT_TRUE(test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                                             "-f", "lavfi", "-i", "sine", "-t", "3", "-c:v", "flv", "-c:a",
                                             "libmp3lame", "-ar", "44100", flv}));
        QFile file(flv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        FlvBytes = file.readAll().toStdString();
        ASSERT_GT(FlvBytes.size(), 10000u);
        Form->PageRadioButton->setChecked(true);
        Form->PageEdit->setText(SiteUrl("/watch?v=" + test::SiteVideoId));
        Form->FolderEdit->setText(Output.path());
    }

    // Each line of the log must match its pattern, whole.
    void ExpectLog(const QStringList& patterns)
    {
        const QStringList lines = Form->Log.Lines();
        ASSERT_EQ(lines.size(), patterns.size()) << lines.join("\n").toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpression pattern(QRegularExpression::anchoredPattern(patterns[i]));
            EXPECT_TRUE(pattern.match(lines[i]).hasMatch()) << "line " << i << ": " << lines[i].toStdString();
        }
    }

    // A tick shows only the last chunk it read, so a converter whose whole output waits at one
    // tick may leave no progress line: the MEncoder stage then keeps the empty line below its
    // start line, and a later stage its own start line.
    static QString FlashLine()
    {
        return "(" + QRegularExpression::escape("Converting flash video format (100%)") + ")?";
    }

    QString ReadLine() const
    {
        const qsizetype kb = static_cast<qsizetype>(FlvBytes.size() / 1024);
        return QRegularExpression::escape(QString("Read bytes: %1kb / %1kb ...").arg(kb));
    }

    QTemporaryDir Clip;
    std::string FlvBytes;
    std::string PageTitle = "Some clip";
};

TEST_F(WatchPageJobsTest, WatchPageEndsAsPspVideo)
{
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(180000)) << Form->Log.Text().toStdString();

    const QString output = OutFolder() + "Some clip.mp4";
    ExpectLog({QRegularExpression::escape("Connecting to 127.0.0.1."), ReadLine(),
               QRegularExpression::escape("Start convert video ..."), FlashLine(),
               QRegularExpression::escape("Converting video format (100%)") + "|" +
                   QRegularExpression::escape("Start convert video ..."),
               QRegularExpression::escape("Output video file: " + output)});
    EXPECT_EQ(QDir(Output.path()).entryList(QDir::Files), QStringList{"Some clip.mp4"});
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "the temporary FLV and AVI are deleted";
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
    EXPECT_TRUE(Form->PageEdit->isEnabled());

    EXPECT_TRUE(test::MediaMeets(output, {test::PspVideo(), test::DurationNear(ClipSeconds, test::DurationTolerance),
                                          test::TitleIs("Some clip")}));
}

TEST_F(WatchPageJobsTest, ThePspShowsThePageTitleAsReadAndTheFileNameKeepsItsLetters)
{
    // Quotes, a colon, stars, a question mark and a line's worth of symbols: the file name drops
    // them, the title the PSP shows keeps them.
    const QString title = QString::fromUtf8("Épisode \"très\" long: 日本語 *1*? ★");
    PageTitle = title.toStdString();
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(180000)) << Form->Log.Text().toStdString();

    const QString output = OutFolder() + QString::fromUtf8("Épisode très long 日本語 1.mp4");
    EXPECT_EQ(Form->Log.Last(), "Output video file: " + output) << Form->Log.Text().toStdString();
    EXPECT_TRUE(test::MediaMeets(output, {test::PspVideo(), test::TitleIs(title)}));
}

TEST_F(WatchPageJobsTest, WatchPageWithTheMp3OptionEndsAsMp3)
{
    Form->AudioCheckBox->setChecked(true);
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(180000)) << Form->Log.Text().toStdString();

    const QString output = OutFolder() + "Some clip.mp3";
    ExpectLog({QRegularExpression::escape("Connecting to 127.0.0.1."), ReadLine(),
               QRegularExpression::escape("Start convert video ..."), FlashLine(),
               QRegularExpression::escape("Converting audio format (100%)"),
               QRegularExpression::escape("Output audio file: " + output)});
    EXPECT_EQ(QDir(Output.path()).entryList(QDir::Files), QStringList{"Some clip.mp3"});
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "the temporary FLV and AVI are deleted";
    EXPECT_TRUE(Form->FolderEdit->isEnabled());

    EXPECT_TRUE(test::MediaMeets(output, {test::Mp3Audio(), test::DurationNear(ClipSeconds, test::DurationTolerance),
                                          test::TitleIs("Some clip")}));
}

}  // namespace
}  // namespace clipora
