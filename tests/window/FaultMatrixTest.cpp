// The fault matrix: every way the network, the converters or the file system can fail a job, in
// the real window against a site on 127.0.0.1 and the fake converters. Each row checks how the
// job ends (its last log lines and message boxes), that the controls come back, that no file of
// the user is changed or lost, which intermediate files stay in the temporary folder and that
// running the same fault again leaves no more descriptors open than the first run did.
#include "support/LocalSiteFixture.h"
#include "support/PrivateMountNamespace.h"
#include "support/ProcessChecks.h"
#include "support/TestMounts.h"
#include "support/WatchPages.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace clipora {
namespace {

using namespace std::chrono_literals;
using test::LocalHttpServer;
using test::LocalSiteFixture;
using test::ReceivedRequest;
using test::Response;
using test::ServerConnection;
using A = FormTestAccess;
using Handler = test::RequestHandler;

const std::string VideoId = "abcdefghijk";
const QString FlvName = QString::fromStdString(VideoId) + ".flv";
const QString AviName = QString::fromStdString(VideoId) + ".avi";
const QString GateMark = QStringLiteral("%GATE%");

const QString FlashProgress = "out Pos:   1.0s     25f (50%)  0.00fps Trem:   0min\\r\n";
const QString VideoProgress = "out frame=   12 fps=0.0 size=      12kB time=00:00:00.48 bitrate=N/A\\r\n";
const QString GoodMencoder = FlashProgress + "output 100\n";
const QString GoodFfmpeg = VideoProgress + "output 100\n";
const std::string GoodStream(3300, 's');

// A watch page of today: none of the old markers, the video named by an HTML5 element.
const std::string TodaysPage =
    "<html><head><title>Today</title></head><body><video src=\"/media/clip.mp4\"></video></body></html>\n";

std::string GoodPage()
{
    return test::WatchPage(VideoId, "vjVQa1PpcFNtoken");
}

std::string RandomBytes(std::size_t count)
{
    std::mt19937 generator(20240611);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// --- what the site does wrong -----------------------------------------------------------------

Handler Status(int code, const char* reason)
{
    return [=](const ReceivedRequest&, ServerConnection& c) { c.Send(Response(code, reason, {}, reason)); };
}

Handler RedirectLoop()
{
    return [](const ReceivedRequest& request, ServerConnection& c) {
        c.Send(Response(302, "Found", {"Location: " + request.Target}, ""));
    };
}

// Announces more than it sends, then drops the connection.
Handler CutAfter(std::string body, std::size_t sent)
{
    return [body = std::move(body), sent](const ReceivedRequest&, ServerConnection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size() + 1000) + "\r\n\r\n");
        c.Send(body.substr(0, sent));
        c.Close();
    };
}

// Sends part of the body and then nothing, keeping the connection open until the server stops.
Handler StallAfter(std::string body, std::size_t sent)
{
    return [body = std::move(body), sent](const ReceivedRequest&, ServerConnection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
        c.Send(body.substr(0, sent));
        c.WaitForStop(30s);
    };
}

// A page that never ends: sends until the client hangs up (or four times the page limit, so that
// a client without one still gets to an end).
Handler WithoutEnd()
{
    return [](const ReceivedRequest&, ServerConnection& c) {
        const std::string block(1024 * 1024, 'x');
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
        for (qsizetype sent = 0; sent < 4 * PageBodyLimit && c.Send(block); sent += block.size()) {
        }
        c.Close();
    };
}

Handler Body(std::string body)
{
    return [body = std::move(body)](const ReceivedRequest&, ServerConnection& c) { c.Send(Response(200, "OK", {}, body)); };
}

// The download's file is removed half-way: the rest of the stream goes into a file without a name.
Handler FlvRemovedMidway()
{
    return [](const ReceivedRequest&, ServerConnection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + std::string(1000, 'r'));
        // The FLV lies in the job's own folder inside the temporary folder.
        for (const QString& folder : QDir(QDir::tempPath()).entryList({"clipora-*"}, QDir::Dirs))
            QFile::remove(QDir::tempPath() + "/" + folder + "/" + FlvName);
        c.Send(std::string(1000, 'r'));
    };
}

// --- the rows ---------------------------------------------------------------------------------

enum class Job { Page, Local, LocalFlash };
enum class During { Nothing, OutputFolderGone, OutputFolderReadOnly };

struct Fault {
    std::string Name;
    Job Kind = Job::Page;
    Handler Page;          // empty: the good watch page
    Handler Stream;        // empty: the good stream
    QString Mencoder = GoodMencoder;   // plans; %GATE% stands for a file the test creates once
    QString Ffmpeg = GoodFfmpeg;       // the action of `Action` is done
    QString NotExecutable;             // a tool that is there and passes the check, but cannot run
    QString YtDlp;                     // the plan of a yt-dlp next to the program; empty: none there
    During Action = During::Nothing;
    bool TempFolderMissing = false;
    std::size_t TempFolderBytes = 0;   // the temporary folder is a file system this small
    bool AfterAnEarlierJob = false;    // a finished job's converter is on record
    QStringList LogTail;
    QStringList Messages;
    std::vector<std::pair<QString, QByteArray>> TempAfter;   // what stays in the temporary folder
};

void PrintTo(const Fault& fault, std::ostream* out)
{
    *out << fault.Name;
}

const QString PageUnread = "Can't read Youtube web page.";
const QString NoVideoInfo = "Can't read Youtube video information.";
const QString AnalysisFailed = "Can't analysis Youtube web page.";
const QString NoOutput = "Can't create output file.";
const QString CantStart = "Can't start convert process.";
const QString StartVideo = "Start convert video ...";
const QString FlashDone = "Converting flash video format (100%)";
const QString VideoDone = "Converting video format (100%)";

std::vector<Fault> Faults()
{
    std::vector<Fault> rows;
    auto page = [&](std::string name, Handler answer, QString message) {
        Fault f;
        f.Name = "page " + name;
        f.Page = std::move(answer);
        f.LogTail = {std::move(message), ""};
        rows.push_back(std::move(f));
    };
    page("404", Status(404, "Not Found"), PageUnread);
    page("500", Status(500, "Internal Server Error"), PageUnread);
    page("redirect loop", RedirectLoop(), PageUnread);
    page("cut mid-transfer", CutAfter(GoodPage(), 200), PageUnread);
    page("stalled", StallAfter(GoodPage(), 200), PageUnread);
    page("without end", WithoutEnd(), PageUnread);
    page("random bytes", Body(RandomBytes(4096)), NoVideoInfo);
    page("empty", Body(""), NoVideoInfo);

    // A failed stream request deletes the FLV, complete or not.
    auto stream = [&](std::string name, Handler answer) {
        Fault f;
        f.Name = "stream " + name;
        f.Stream = std::move(answer);
        f.LogTail = {AnalysisFailed, ""};
        rows.push_back(std::move(f));
    };
    stream("404", Status(404, "Not Found"));
    stream("500", Status(500, "Internal Server Error"));
    stream("redirect loop", RedirectLoop());
    stream("cut mid-transfer", CutAfter(GoodStream, 1500));
    stream("stalled", StallAfter(GoodStream, 1000));
    // A damaged or empty download goes to MEncoder, which fails on it like the real one.
    for (auto& [name, body] : std::vector<std::pair<std::string, std::string>>{{"random bytes", RandomBytes(4096)},
                                                                              {"empty", ""}}) {
        Fault f;
        f.Name = "stream " + name;
        f.Stream = Body(body);
        f.Mencoder = "err Cannot open demuxer.\\n\nexit 1\n";
        f.LogTail = {StartVideo, "", NoOutput};
        rows.push_back(std::move(f));
    }
    {
        // The disk fills up with the last bytes of the download, the ones still buffered when the
        // transfer ends: the cut file must not go to MEncoder as a whole one, nor stay behind.
        Fault f;
        f.Name = "stream temporary folder fills up at the very end";
        f.TempFolderBytes = 8192;
        f.Stream = Body(std::string(12000, 'f'));
        f.LogTail = {AnalysisFailed, ""};
        rows.push_back(std::move(f));
    }
    {
        Fault f;
        f.Name = "stream FLV removed during the download";
        f.Stream = FlvRemovedMidway();
        f.LogTail = {"Can't read the temp file.", ""};
        rows.push_back(std::move(f));
    }

    // Converters that fail: the direct FFmpeg job, MEncoder of a page job, FFmpeg's PSP stage
    // after it. A stage that fails leaves nothing: its input is deleted, its output too.
    const std::vector<std::pair<std::string, QString>> failures = {
        {"writes nothing", ""},
        {"writes 0 bytes", "output 0\n"},
        {"exits non-zero", "output 4096\nexit 1\n"},
        {"is killed", "output 4096\nkill\n"},
    };
    {
        Fault f;
        f.Name = "direct FFmpeg cannot start";
        f.Kind = Job::Local;
        f.NotExecutable = "ffmpeg";
        f.LogTail = {StartVideo};
        f.Messages = {CantStart};
        rows.push_back(std::move(f));
    }
    for (const auto& [name, plan] : failures) {
        Fault f;
        f.Name = "direct FFmpeg " + name;
        f.Kind = Job::Local;
        f.Ffmpeg = VideoProgress + plan;
        f.LogTail = {VideoDone, NoOutput};
        rows.push_back(std::move(f));
    }
    {
        // No converter was ever started, and the job is over: the FLV goes.
        Fault f;
        f.Name = "page MEncoder cannot start";
        f.NotExecutable = "mencoder";
        f.LogTail = {StartVideo, ""};
        f.Messages = {CantStart};
        rows.push_back(std::move(f));
    }
    {
        Fault f;
        f.Name = "page MEncoder cannot start after an earlier job";
        f.NotExecutable = "mencoder";
        f.AfterAnEarlierJob = true;
        // The box holds the job: the earlier job's ended converter is no longer on record, so no
        // tick behind the box takes this job for a stage that ended.
        f.LogTail = {StartVideo, ""};
        f.Messages = {CantStart};
        rows.push_back(std::move(f));
    }
    for (const auto& [name, plan] : failures) {
        Fault f;
        f.Name = "page MEncoder " + name;
        f.Mencoder = FlashProgress + plan;
        f.LogTail = {StartVideo, FlashDone, NoOutput};
        rows.push_back(std::move(f));
    }
    {
        // The monitor's own failed start ends the job: the AVI goes too.
        Fault f;
        f.Name = "page PSP stage cannot start";
        f.NotExecutable = "ffmpeg";
        f.LogTail = {FlashDone, StartVideo};
        f.Messages = {CantStart};
        rows.push_back(std::move(f));
    }
    for (const auto& [name, plan] : failures) {
        Fault f;
        f.Name = "page PSP stage " + name;
        f.Ffmpeg = VideoProgress + plan;
        f.LogTail = {FlashDone, VideoDone, NoOutput};
        rows.push_back(std::move(f));
    }

    // The output folder goes away, or turns read-only, while a converter runs.
    for (During action : {During::OutputFolderGone, During::OutputFolderReadOnly}) {
        const std::string what = action == During::OutputFolderGone ? "vanishes" : "becomes read-only";
        // A direct job's output name is the job's file from the start: a folder that merely turns
        // read-only still takes what the converter writes into that file.
        if (action == During::OutputFolderGone) {
            Fault direct;
            direct.Name = "output folder " + what + " during a direct job";
            direct.Kind = Job::Local;
            direct.Ffmpeg = VideoProgress + "wait-file " + GateMark + "\noutput 100\n";
            direct.Action = action;
            direct.LogTail = {VideoDone, NoOutput};
            rows.push_back(std::move(direct));
        }
        Fault paged;
        paged.Name = "output folder " + what + " during a page job's MEncoder stage";
        paged.Mencoder = FlashProgress + "wait-file " + GateMark + "\noutput 100\n";
        paged.Action = action;
        paged.LogTail = {FlashDone, VideoDone, NoOutput};
        rows.push_back(std::move(paged));
    }

    // A page of today, without the old markers, goes to yt-dlp, which fails: its last error line
    // (clean and cut) comes before the job's own message, and its folder goes with everything in it.
    const QString Downloading = "Downloading with yt-dlp ...";
    auto ytDlp = [&](std::string name, QString plan, QStringList tail) {
        Fault f;
        f.Name = "yt-dlp " + name;
        f.Page = Body(TodaysPage);
        f.YtDlp = std::move(plan);
        f.LogTail = std::move(tail);
        rows.push_back(std::move(f));
    };
    ytDlp("exits non-zero with an error line",
          "err WARNING: [generic] Falling back on generic information extractor\\n\n"
          "err ERROR: Unsupported URL: http://127.0.0.1/watch\\n\nexit 1\n",
          {Downloading, "ERROR: Unsupported URL: http://127.0.0.1/watch", NoVideoInfo, ""});
    ytDlp("ends well without a file", "out [clipora-title] \"Today\"\\n\nexit 0\n", {Downloading, NoVideoInfo, ""});
    ytDlp("hangs without progress", "out [clipora-title] \"Today\"\\n\nsleep 60000\n", {Downloading, NoVideoInfo, ""});
    ytDlp("cuts the transfer",
          "out [clipora-progress] 1024 4096\\n[clipora-progress] 2048 4096\\n\noutput 2048\n"
          "err ERROR: unable to download video data: <urlopen error timed out>\\n\nexit 1\n",
          {Downloading, "Read bytes: 2kb / 4kb (50%) ...", "ERROR: unable to download video data: <urlopen error timed out>",
           NoVideoInfo, ""});
    ytDlp("prints garbage and an endless error line",
          "out \\x00\\xff\\x1b[2J" + QString(100000, 'g') + "\\n\nerr ERROR: \\x1b[31m" + QString(1000, 'e') +
              "\\n\nexit 2\n",
          {Downloading, "ERROR: [31m" + QString(289, 'e'), NoVideoInfo, ""});
    ytDlp("names a file outside its folder", "out [clipora-file] \"/etc/hostname\"\\n\nexit 0\n",
          {Downloading, NoVideoInfo, ""});

    // The temporary folder does not exist: the user's Flash file stays, nothing lands elsewhere.
    {
        Fault f;
        f.Name = "temporary folder missing, Flash job";
        f.Kind = Job::LocalFlash;
        f.TempFolderMissing = true;
        // The job's own folder for the intermediate AVI cannot be made: the job never starts.
        f.LogTail = {};
        f.Messages = {"Can't create temp folder in \"<missing>\"."};
        rows.push_back(std::move(f));
    }
    {
        Fault f;
        f.Name = "temporary folder missing, page job";
        f.TempFolderMissing = true;
        f.LogTail = {AnalysisFailed, ""};
        rows.push_back(std::move(f));
    }
    return rows;
}

std::string RowName(const ::testing::TestParamInfo<Fault>& info)
{
    std::string name;
    for (char c : info.param.Name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// --- helpers ----------------------------------------------------------------------------------

// Each file of `folder` with its checksum, printable in a failure.
// The checksum Sums gives an empty file.
const QString EmptySum = QStringLiteral("e3b0c44298fc1c14");

QStringList Sums(const QString& folder)
{
    QStringList sums;
    const QMap<QString, QByteArray> map = test::FolderChecksums(folder);
    for (auto it = map.begin(); it != map.end(); ++it)
        sums << it.key() + " " + QString::fromLatin1(it.value().toHex().left(16));
    return sums;
}

// Open descriptors of this process, less those of the test's own server: its sockets close on its
// threads' time (a stalled answer waits until the server stops) and are no part of the window.
int WindowDescriptorCount(const LocalHttpServer& server)
{
    int count = 0;
    server.WithOwnDescriptors([&count](const std::set<int>& serverSockets) {
        for (int descriptor : test::OpenDescriptors())
            count += serverSockets.contains(descriptor) ? 0 : 1;
    });
    return count;
}

// The same count once every killed tool of the job has been collected (`jobChildren`: the children
// but the kept prober): until then the program's reaper holds a descriptor of each (a killed yt-dlp
// on a loaded machine takes a while to die).
int SettledDescriptorCount(const LocalHttpServer& server, const std::function<QList<pid_t>()>& jobChildren)
{
    EXPECT_TRUE(test::RunUntil([&] { return jobChildren().isEmpty(); }));
    return WindowDescriptorCount(server);
}

// --- the fixture ------------------------------------------------------------------------------

class FaultMatrixTest : public LocalSiteFixture, public ::testing::WithParamInterface<Fault> {
protected:
    FaultMatrixTest()
    {
        SiteAnswer = [this](const ReceivedRequest& request, ServerConnection& c) {
            Handler answer;
            {
                std::lock_guard<std::mutex> guard(SiteLock);
                answer = request.Target.rfind("/watch", 0) == 0 ? Page : Stream;
            }
            answer(request, c);
        };
    }

    void SetUp() override
    {
        for (const char* sub : {"tmp", "cwd"})
            ASSERT_TRUE(QDir(Root.path()).mkdir(sub));
        // A temporary name that escapes the temporary folder would land here, where it is seen.
        OldCurrent = QDir::currentPath();
        QDir::setCurrent(Root.path() + "/cwd");
        StallTimeout = 1000ms;
        YtDlpStallLimit = 1000ms;
        LocalSiteFixture::SetUp();
        // A real message box runs the event loop while it is open, and so the monitor's ticks.
        Desk.WhileMessageOpen = [this] { RunTicksInBox(3); };

        test::WriteTestFile(Inputs.path() + "/clip.avi", "the user's own video");
        test::WriteTestFile(Inputs.path() + "/clip.flv", "the user's own flash video");
        // Files already in the output folder under the names the jobs would choose first.
        test::WriteTestFile(Output.path() + "/clip.mp4", "an earlier result");
        test::WriteTestFile(Output.path() + "/Some clip.mp4", "another earlier result");
        test::WriteTestFile(Output.path() + "/notes.txt", "kept by the user");
    }

    void TearDown() override
    {
        Lock.reset();
        SmallTemp.reset();
        if (QDir(Moved()).exists())
            QDir().rename(Moved(), Output.path());
        // A converter left waiting must not outlive the test.
        test::WriteTestFile(Gate(), "");
        LocalSiteFixture::TearDown();
        QDir::setCurrent(OldCurrent);
    }

    QString TempFolder() const override { return Root.path() + "/tmp/"; }
    QString MissingFolder() const { return Root.path() + "/missing/"; }
    QString Moved() const { return Root.path() + "/moved-output"; }
    QString Gate() const { return Gates.path() + "/go"; }

    // A tool file with the same bytes, so the build check passes, but without execute permission.
    void MakeNotExecutable(const QString& tool)
    {
        const QString path = Tools.Path() + tool;
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CLIPORA_FAKE_CONVERTER), path));
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }

    void SetSite(const Handler& page, const Handler& stream)
    {
        std::lock_guard<std::mutex> guard(SiteLock);
        Page = page ? page : Body(GoodPage());
        Stream = stream ? stream : Body(GoodStream);
    }

    // One press of Convert for the row, carried to the end of the job.
    void RunJob(const Fault& f)
    {
        Desk.Messages.clear();
        Desk.Errors.clear();
        Tools.SetPlan("mencoder", QString(f.Mencoder).replace(GateMark, Gate()));
        Tools.SetPlan("ffmpeg", QString(f.Ffmpeg).replace(GateMark, Gate()));
        QFile::remove(Tools.Path() + "yt-dlp");
        if (!f.YtDlp.isEmpty()) {
            Tools.AddFakeTool("yt-dlp");
            Tools.SetPlan("yt-dlp", f.YtDlp);
        }
        Form->AudioCheckBox->setChecked(false);
        Form->FolderEdit->setText(Output.path());
        if (f.Kind == Job::Page) {
            Form->PageRadioButton->setChecked(true);
            Form->PageEdit->setText(SiteUrl("/watch?v=" + VideoId));
        } else {
            Form->OpenRadioButton->setChecked(true);
            Form->OpenEdit->setText(Inputs.path() + (f.Kind == Job::Local ? "/clip.avi" : "/clip.flv"));
        }
        Form->ConvertButton->click();

        // The folder changes while the row's converter runs, held at the gate until then.
        if (f.Action != During::Nothing) {
            ASSERT_TRUE(WaitForConverterStart());
            ASSERT_TRUE(A::ConverterStarted(*Form)) << Form->Log.Lines().join(" | ").toStdString();
        }
        // The output's name, which the job made in the folder before it changed.
        const QString reserved = QFileInfo(A::OutputFile(*Form)).fileName();
        if (f.Action == During::OutputFolderGone) {
            ASSERT_TRUE(QDir().rename(Output.path(), Moved()));
        } else if (f.Action == During::OutputFolderReadOnly) {
            Lock = std::make_unique<test::ReadOnlyFolder>(Output.path());
            ASSERT_NE(Lock->Used, test::ReadOnlyFolder::How::None);
        }
        if (f.Action != During::Nothing)
            test::WriteTestFile(Gate(), "");
        ASSERT_TRUE(WaitForJobEnd(20000)) << Form->Log.Lines().join(" | ").toStdString();

        // Nothing was written into the folder while it stood elsewhere; the empty file of the name a
        // direct job made before stays, since the job could not reach it to delete it.
        const auto withReserved = [&] {
            QStringList sums = OutputSums;
            if (f.Kind == Job::Local)
                sums << reserved + " " + EmptySum;
            sums.sort();
            return sums;
        };
        if (f.Action == During::OutputFolderGone) {
            EXPECT_EQ(Sums(Moved()), withReserved());
            ASSERT_TRUE(QDir().rename(Moved(), Output.path()));
        }
        Lock.reset();
        if (f.Action == During::OutputFolderGone && f.Kind == Job::Local)
            QFile::remove(Output.filePath(reserved));
        QFile::remove(Gate());
    }

    void CheckOutcome(const Fault& f)
    {
        const QStringList log = Form->Log.Lines();
        SCOPED_TRACE("log: " + log.join(" | ").toStdString());
        ASSERT_GE(log.size(), f.LogTail.size());
        EXPECT_EQ(log.mid(log.size() - f.LogTail.size()), f.LogTail);
        // One failure line, and the one that belongs to this fault.
        EXPECT_EQ(log.filter(QRegularExpression("^Can't ")), f.LogTail.filter(QRegularExpression("^Can't ")));
        QStringList messages = f.Messages;
        messages.replaceInStrings("<missing>", MissingFolder());
        EXPECT_EQ(Desk.Messages, messages);
        EXPECT_EQ(Desk.Errors, QStringList{});

        const std::vector<std::pair<const char*, QWidget*>> controls = {
            {"ConvertButton", Form->ConvertButton},     {"OpenRadioButton", Form->OpenRadioButton},
            {"OpenEdit", Form->OpenEdit},               {"OpenButton", Form->OpenButton},
            {"PageRadioButton", Form->PageRadioButton}, {"PageEdit", Form->PageEdit},
            {"FolderEdit", Form->FolderEdit},           {"FolderButton", Form->FolderButton},
            {"AudioCheckBox", Form->AudioCheckBox},     {"OptionsButton", Form->OptionsButton},
            {"PageLabel", Form->PageLabel}};
        for (const auto& [name, control] : controls)
            EXPECT_TRUE(control->isEnabled()) << name;

        EXPECT_EQ(Sums(Inputs.path()), InputSums);
        EXPECT_EQ(Sums(Output.path()), OutputSums);

        // The root's own two folders; anything else, an empty folder too, was left by the job.
        QStringList expected{"cwd", "tmp"};
        for (const auto& [name, content] : f.TempAfter) {
            expected << "tmp/" + name;
            EXPECT_EQ(test::ReadAll(TempFolder() + name), content) << name.toStdString();
        }
        expected.sort();
        EXPECT_EQ(test::EntriesBelow(Root.path()), expected);
        // The next run starts from the same files.
        for (const auto& [name, content] : f.TempAfter)
            QFile::remove(TempFolder() + name);
    }

    QTemporaryDir Root;
    QTemporaryDir Inputs;
    QTemporaryDir Gates;
    QString OldCurrent;
    QStringList InputSums;
    QStringList OutputSums;
    std::unique_ptr<test::ReadOnlyFolder> Lock;
    std::unique_ptr<test::SmallFileSystem> SmallTemp;

    std::mutex SiteLock;
    Handler Page = Body(GoodPage());
    Handler Stream = Body(GoodStream);
};

TEST_P(FaultMatrixTest, EndsTheJobAsPrescribedAndLeavesNothingBehind)
{
    const Fault& f = GetParam();
    if (f.Action == During::OutputFolderReadOnly) {
        QTemporaryDir probe;
        test::ReadOnlyFolder lock(probe.path());
        if (lock.Used == test::ReadOnlyFolder::How::None)
            GTEST_SKIP() << "root writes into a folder whatever its permission bits, and this test program "
                            "has no mount namespace of its own (it needs CAP_SYS_ADMIN) for a read-only mount";
    }
    if (f.AfterAnEarlierJob) {
        RunJob(Fault{});
        ASSERT_TRUE(Form->Log.Last().startsWith("Output video file: ")) << Form->Log.Last().toStdString();
        QFile::remove(Form->Log.Last().mid(19));
    }
    InputSums = Sums(Inputs.path());
    OutputSums = Sums(Output.path());
    SetSite(f.Page, f.Stream);
    if (!f.NotExecutable.isEmpty())
        MakeNotExecutable(f.NotExecutable);
    std::optional<test::ScopedTemporaryFolder> missingTemp;
    if (f.TempFolderBytes > 0) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small file system as the temporary folder needs root";
        SmallTemp = std::make_unique<test::SmallFileSystem>(TempFolder(), f.TempFolderBytes);
        ASSERT_TRUE(SmallTemp->Mounted) << "tmpfs: " << std::strerror(errno);
    }
    if (f.TempFolderMissing)
        missingTemp.emplace(MissingFolder());

    // The first run sets up what stays for the window's life (a cached connection, the last
    // stage's pipes); a second identical run must leave exactly as many descriptors open.
    {
        SCOPED_TRACE("first run");
        RunJob(f);
        if (HasFatalFailure())
            return;
        CheckOutcome(f);
    }
    const auto jobChildren = [this] { return JobChildren(); };
    const int afterFirst = SettledDescriptorCount(Server, jobChildren);
    {
        SCOPED_TRACE("second run");
        RunJob(f);
        if (HasFatalFailure())
            return;
        CheckOutcome(f);
    }
    // The reaper closes a child's descriptor just after the child has left the list of children.
    test::RunUntil([&] { return SettledDescriptorCount(Server, jobChildren) <= afterFirst; });
    EXPECT_EQ(SettledDescriptorCount(Server, jobChildren), afterFirst);
}

INSTANTIATE_TEST_SUITE_P(FaultMatrix, FaultMatrixTest, ::testing::ValuesIn(Faults()), RowName);

}  // namespace
}  // namespace clipora
