// A watch-page address to a file the PSP plays, end to end: the real window, a site on
// 127.0.0.1 serving a watch page and an FLV stream, the real mencoder and ffmpeg.
#include "support/FormFixture.h"
#include "support/LocalHttpServer.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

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

const std::string VideoIdText = "Xy3_kq-9AbC";
const std::string TokenText = "OEgsToPDskJ8mXh4vq2Lw";

std::string WatchPage()
{
    return "<html><head>\n<title>YouTube - Some clip</title>\n</head><body>\n"
           "<script type=\"text/javascript\">\n"
           "var swfArgs = {\"video_id\": \"" + VideoIdText + "\", \"l\": 3, \"sk\": \"abc\"};\n"
           "var fullscreenUrl = '/watch_fullscreen?video_id=" + VideoIdText + "&l=3&t=" + TokenText +
           "&sk=abc&fs=1&title=Some clip';\n"
           "</script>\n</body></html>\n";
}

// Runs a tool and gives its standard output; a failure is added to the test.
QByteArray RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

QJsonObject Probe(const QString& file)
{
    const QByteArray json = RunTool("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json", file});
    return QJsonDocument::fromJson(json).object();
}

QJsonObject StreamOfType(const QJsonObject& probe, const QString& type)
{
    for (const QJsonValue& stream : probe["streams"].toArray()) {
        if (stream["codec_type"].toString() == type)
            return stream.toObject();
    }
    return {};
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}

class WatchPageJobsTest : public FormFixture {
protected:
    WatchPageJobsTest() : FormFixture(ToolFolder::Tools::Real) {}

    void SetUp() override
    {
        TmpDir.emplace(Temp.path());
        const QString flv = Clip.path() + "/x.flv";
        RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi",
                           "-i", "sine", "-t", "3", "-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100", flv});
        QFile file(flv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        FlvBytes = file.readAll().toStdString();
        ASSERT_GT(FlvBytes.size(), 10000u);

        Tools.WriteSettings(QString("[convert]\nsite=http://127.0.0.1:%1\n").arg(Server.Port()));
        FormFixture::SetUp();
        Form->PageRadioButton->setChecked(true);
        Form->PageEdit->setText(QString("http://127.0.0.1:%1/watch?v=").arg(Server.Port()) +
                                QString::fromStdString(VideoIdText));
        Form->FolderEdit->setText(Output.path());
    }

    void TearDown() override
    {
        FormFixture::TearDown();
        Server.Stop();
        TmpDir.reset();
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
    QTemporaryDir Temp;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
    std::string FlvBytes;
    LocalHttpServer Server{[this](const ReceivedRequest& request, ServerConnection& c) {
        if (request.Target == "/watch?v=" + VideoIdText)
            c.Send(Response(200, "OK", {"Content-Type: text/html; charset=utf-8"}, WatchPage()));
        else if (request.Target == "/get_video?video_id=" + VideoIdText + "&t=" + TokenText)
            c.Send(Response(200, "OK", {"Content-Type: video/x-flv"}, FlvBytes));
        else
            c.Send(Response(404, "Not Found", {}, ""));
    }};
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
    EXPECT_EQ(FilesBelow(Temp.path()), QStringList{}) << "the temporary FLV and AVI are deleted";
    EXPECT_TRUE(Form->ConvertButton->isEnabled());
    EXPECT_TRUE(Form->PageEdit->isEnabled());

    const QJsonObject probe = Probe(output);
    EXPECT_EQ(probe["format"]["tags"]["major_brand"].toString(), "MSNV");
    const QJsonObject video = StreamOfType(probe, "video");
    EXPECT_EQ(video["codec_name"].toString(), "h264");
    EXPECT_EQ(video["profile"].toString(), "Main");
    EXPECT_GT(video["level"].toInt(), 0);
    EXPECT_LE(video["level"].toInt(), 30);
    EXPECT_EQ(video["width"].toInt(), 480);
    EXPECT_EQ(video["height"].toInt(), 272);
    EXPECT_EQ(video["pix_fmt"].toString(), "yuv420p");
    const QJsonObject audio = StreamOfType(probe, "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "aac");
    EXPECT_EQ(audio["sample_rate"].toString(), "48000");
    EXPECT_EQ(audio["channels"].toInt(), 2);
}

TEST_F(WatchPageJobsTest, WatchPageWithTheMp3OptionEndsAsMp3)
{
    Form->AudioCheckBox->setChecked(true);
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(180000)) << Form->Log.Text().toStdString();

    const QString output = OutFolder() + "Some clip.mp3";
    ExpectLog({QRegularExpression::escape("Connecting to 127.0.0.1."), ReadLine(),
               QRegularExpression::escape("Start convert video ..."), FlashLine(),
               "Converting audio format [0-9]+k(i)?b|" + QRegularExpression::escape("Start convert audio ..."),
               QRegularExpression::escape("Output audio file: " + output)});
    EXPECT_EQ(QDir(Output.path()).entryList(QDir::Files), QStringList{"Some clip.mp3"});
    EXPECT_EQ(FilesBelow(Temp.path()), QStringList{}) << "the temporary FLV and AVI are deleted";
    EXPECT_TRUE(Form->ConvertButton->isEnabled());

    const QJsonObject probe = Probe(output);
    EXPECT_EQ(probe["format"]["format_name"].toString(), "mp3");
    EXPECT_EQ(StreamOfType(probe, "audio")["codec_name"].toString(), "mp3");
    EXPECT_TRUE(StreamOfType(probe, "video").isEmpty());
}

}  // namespace
}  // namespace clipora
