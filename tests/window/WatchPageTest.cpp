// A watch-page job in the real window against a site on 127.0.0.1: what the log shows for the
// page and the stream, every way the fetch or the download can fail, the temporary FLV and the
// hand-over to the (fake) MEncoder.
#include "support/LocalSiteFixture.h"
#include "support/WatchPages.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace clipora {
namespace {

using namespace std::chrono_literals;
using test::LocalSiteFixture;
using test::ReceivedRequest;
using test::Response;
using test::ServerConnection;
using A = FormTestAccess;

const std::string Token = "vjVQa1PpcFNtoken";

// Padded so that the page's transfer line ("Read bytes: 2kb / 2kb ...") differs from every stream's.
std::string WatchPage(const std::string& id, const std::string& token)
{
    return test::WatchPage(id, token, 2600);
}

void Answer(ServerConnection& c, const std::string& body, const std::vector<std::string>& headers = {})
{
    c.Send(Response(200, "OK", headers, body));
}

void Chunked(ServerConnection& c, const std::vector<std::string>& pieces, bool finish = true)
{
    c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (const std::string& piece : pieces) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        c.Send(std::string(size) + piece + "\r\n");
    }
    if (finish)
        c.Send("0\r\n\r\n");
    else
        c.Close();
}

// Announces `announced` bytes, sends `sent` of them after a pause long enough for the client to
// report them, and breaks the connection.
void Cut(ServerConnection& c, std::size_t announced, std::size_t sent)
{
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(announced) + "\r\n\r\n");
    c.WaitForStop(250ms);
    c.Send(std::string(sent, 'v'));
    c.WaitForStop(250ms);
    c.Close();
}

class WatchPageTest : public LocalSiteFixture {
protected:
    WatchPageTest()
    {
        SiteAnswer = [this](const ReceivedRequest& request, ServerConnection& c) {
            if (request.Target.rfind("/watch", 0) == 0)
                Page(request, c);
            else if (request.Target.rfind("/get_video", 0) == 0)
                Stream(request, c);
            else
                Other(request, c);
        };
    }

    void SetUp() override
    {
        // Each job's temporary files go to a folder of this test, inside a root that must stay
        // otherwise empty.
        ASSERT_TRUE(QDir(Root.path()).mkdir("tmp"));
        StallTimeout = 1500ms;
        LocalSiteFixture::SetUp();
        // MEncoder records its arguments and runs until the test lets it go.
        Tools.SetPlan("mencoder", "args " + ArgsFile() + "\nwait-file " + Output.path() + "/release\n");
        Form->PageRadioButton->setChecked(true);
        Form->FolderEdit->setText(Output.path());
        Form->PageEdit->setText(PageAddress());
        Page = [](const ReceivedRequest&, ServerConnection& c) { Answer(c, WatchPage("abcdefghijk", Token)); };
        Stream = [](const ReceivedRequest&, ServerConnection& c) { Answer(c, std::string(3300, 's')); };
    }

    QString TempFolder() const override { return Root.path() + "/tmp/"; }
    // A job's intermediate file, in the folder of the job's own in the temporary folder; a path
    // that does not exist when there is none.
    QString JobFile(const QString& name) const
    {
        for (const QString& folder : QDir(TempFolder()).entryList({"clipora-*"}, QDir::Dirs)) {
            if (QFile::exists(TempFolder() + folder + "/" + name))
                return TempFolder() + folder + "/" + name;
        }
        return TempFolder() + "clipora-none/" + name;
    }
    // A fresh temporary folder for the next case.
    void EmptyTempFolder() const
    {
        QDir(TempFolder()).removeRecursively();
        QDir().mkpath(TempFolder());
    }
    QString ArgsFile() const { return Output.path() + "/mencoder.args"; }
    QString PageAddress() const { return SiteUrl("/watch?v=abcdefghijk"); }

    QStringList Targets() const
    {
        QStringList targets;
        for (const ReceivedRequest& request : Server.Requests())
            targets << QString::fromStdString(request.Target);
        return targets;
    }

    QStringList MencoderArguments() const
    {
        if (!test::RunUntil([&] { return QFile::exists(ArgsFile()); }, 10000))
            return {};
        QStringList args = QString::fromUtf8(test::ReadAll(ArgsFile())).split(QChar('\0'));
        args.removeLast();
        return args;
    }

    // What the site answers; set before the click, read by the server's threads.
    test::SharedHandler Page;
    test::SharedHandler Stream;
    test::SharedHandler Other{
        [](const ReceivedRequest&, ServerConnection& c) { c.Send(Response(404, "Not Found", {}, "")); }};

    QTemporaryDir Root;
};

TEST_F(WatchPageTest, HandsTheDownloadedFlvToMencoder)
{
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForConverterStart());

    const QString flv = JobFile("abcdefghijk.flv");
    const QString avi = QFileInfo(flv).absolutePath() + "/abcdefghijk.avi";
    // One connection for both requests: the stream's transfer line takes the page's place.
    EXPECT_EQ(Form->Log.Lines(), QStringList({"Connecting to 127.0.0.1.", "Read bytes: 3kb / 3kb ...",
                                              "Start convert video ...", ""}));
    EXPECT_EQ(Targets(),
              QStringList({"/watch?v=abcdefghijk", QString::fromStdString(test::StreamTarget("abcdefghijk", Token))}));
    EXPECT_EQ(A::SourceFile(*Form), flv);
    EXPECT_EQ(A::OutputFile(*Form), avi);
    EXPECT_EQ(A::VideoTitle(*Form), "Some clip");
    EXPECT_EQ(test::ReadAll(flv), QByteArray(3300, 's'));
    EXPECT_TRUE(A::ConverterStarted(*Form));
    EXPECT_FALSE(Form->FolderEdit->isEnabled());
    EXPECT_EQ(MencoderArguments(), QStringList({Tools.Path() + "mencoder", flv, "-o", avi, "-vf", "pp=lb",
                                                "-oac", "mp3lame", "-ovc", "lavc"}));
    // The request carried the window's header values.
    const ReceivedRequest stream = Server.Requests().at(1);
    EXPECT_EQ(stream.Values("User-Agent"), std::vector<std::string>{"Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)"});
    EXPECT_EQ(stream.Values("Pragma"), std::vector<std::string>{"no-cache"});
}

// Only an answer that says it is no page is left unread: a page in the old form takes the old way
// whatever kind of text it says it is, and when it says nothing that can be read.
TEST_F(WatchPageTest, AnOldFormPageTakesTheOldWayAsAnyTextOrWithoutAType)
{
    const std::vector<std::vector<std::string>> typeHeaders = {
        {"Content-Type: text/html; charset=utf-8"}, {"Content-Type: application/xhtml+xml"},
        {"Content-Type: TEXT/PLAIN"}, {"Content-Type: application/xml"}, {}, {"Content-Type:"},
        {"Content-Type: html"}, {"Content-Type: */*"}};
    for (const std::vector<std::string>& headers : typeHeaders) {
        SCOPED_TRACE(headers.empty() ? "no Content-Type" : headers.front());
        Page = [headers](const ReceivedRequest&, ServerConnection& c) { Answer(c, WatchPage("abcdefghijk", Token), headers); };
        const std::size_t before = Server.Requests().size();
        Form->ConvertButton->click();
        ASSERT_TRUE(WaitForConverterStart());

        EXPECT_EQ(Form->Log.Lines(), QStringList({"Connecting to 127.0.0.1.", "Read bytes: 3kb / 3kb ...",
                                                  "Start convert video ...", ""}));
        EXPECT_EQ(Targets().mid(static_cast<qsizetype>(before)),
                  QStringList({"/watch?v=abcdefghijk", QString::fromStdString(test::StreamTarget("abcdefghijk", Token))}));
        EXPECT_EQ(test::ReadAll(JobFile("abcdefghijk.flv")), QByteArray(3300, 's'));
        DestroyForm();
        EmptyTempFolder();
        CreateForm();
        Form->PageRadioButton->setChecked(true);
        Form->FolderEdit->setText(Output.path());
        Form->PageEdit->setText(PageAddress());
    }
}

TEST_F(WatchPageTest, EveryNewConnectionLogsItsStatusLinesBeforeItsTransferLine)
{
    Page = [](const ReceivedRequest&, ServerConnection& c) {
        Answer(c, WatchPage("abcdefghijk", Token), {"Connection: close"});
        c.Close();
    };
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForConverterStart());
    EXPECT_EQ(Form->Log.Lines(), QStringList({"Connecting to 127.0.0.1.", "Read bytes: 2kb / 2kb ...",
                                              "Connecting to 127.0.0.1.", "Read bytes: 3kb / 3kb ...",
                                              "Start convert video ...", ""}));
    EXPECT_EQ(Server.ConnectionCount(), 2);
}

TEST_F(WatchPageTest, RedirectedPageAndCookieGoWithTheStreamRequest)
{
    Page = [](const ReceivedRequest&, ServerConnection& c) {
        c.Send(Response(302, "Found", {"Location: /moved/page", "Set-Cookie: visitor=abc123; Path=/"}, ""));
    };
    Other = [](const ReceivedRequest& request, ServerConnection& c) {
        if (request.Target == "/moved/page")
            Answer(c, WatchPage("abcdefghijk", Token), {"Set-Cookie: session=s42; Path=/"});
        else
            c.Send(Response(404, "Not Found", {}, ""));
    };
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForConverterStart());

    EXPECT_EQ(Form->Log.Last(), "");
    EXPECT_TRUE(A::ConverterStarted(*Form));
    const std::vector<ReceivedRequest> requests = Server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].Target, "/moved/page");
    EXPECT_EQ(requests[1].Values("Cookie"), std::vector<std::string>{"visitor=abc123"});
    EXPECT_EQ(requests[2].Target, test::StreamTarget("abcdefghijk", Token));
    const std::vector<std::string> cookies = requests[2].Values("Cookie");
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_NE(cookies[0].find("visitor=abc123"), std::string::npos) << cookies[0];
    EXPECT_NE(cookies[0].find("session=s42"), std::string::npos) << cookies[0];
}

// Stream answers and the end of the log each gives; the page's own line was
// "Read bytes: 2kb / 2kb ...", which a stream line replaces on the reused connection.
struct StreamCase {
    const char* Name;
    test::RequestHandler Answer;
    QStringList LogTail;     // the log after "Connecting to 127.0.0.1."
    QByteArray FlvContent;   // what the temporary FLV holds afterwards; a failed download leaves none
    bool HandedOver;
};

TEST_F(WatchPageTest, StreamAnswersShowInTheTransferLineAndEndTheJob)
{
    const QString failed = "Can't analysis Youtube web page.";
    const std::vector<StreamCase> cases = {
        {"chunked, empty", [](auto&, auto& c) { Chunked(c, {}); },
         {"Read bytes: 0kb ...", "Start convert video ...", ""}, "", true},
        {"chunked, 1023 bytes, no total", [](auto&, auto& c) { Chunked(c, {std::string(1000, 'a'), std::string(23, 'b')}); },
         {"Read bytes: 0kb ...", "Start convert video ...", ""}, QByteArray(1000, 'a') + QByteArray(23, 'b'), true},
        {"chunked, 1024 bytes, no total", [](auto&, auto& c) { Chunked(c, {std::string(1024, 'c')}); },
         {"Read bytes: 1kb ...", "Start convert video ...", ""}, QByteArray(1024, 'c'), true},
        {"500 of 1000 announced, then cut", [](auto&, auto& c) { Cut(c, 1000, 500); },
         {"Read bytes: 0kb / 0kb (50%) ...", failed, ""}, "", false},
        {"3000 of 5000 announced, then cut", [](auto&, auto& c) { Cut(c, 5000, 3000); },
         {"Read bytes: 2kb / 4kb (60%) ...", failed, ""}, "", false},
        {"chunked body breaks off", [](auto&, auto& c) { Chunked(c, {std::string(10, 'd')}, false); },
         {"Read bytes: 2kb / 2kb ...", failed, ""}, "", false},
        {"500 on the stream", [](auto&, auto& c) { c.Send(Response(500, "Internal Server Error", {}, "oops")); },
         {"Read bytes: 2kb / 2kb ...", failed, ""}, "", false},
    };
    for (const StreamCase& sc : cases) {
        SCOPED_TRACE(sc.Name);
        Stream = sc.Answer;
        Form->ConvertButton->click();
        ASSERT_TRUE(WaitForConverterStart());
        EXPECT_EQ(Form->Log.Lines(), QStringList{"Connecting to 127.0.0.1."} + sc.LogTail);
        EXPECT_EQ(test::ReadAll(JobFile("abcdefghijk.flv")), sc.FlvContent);
        EXPECT_EQ(QFile::exists(JobFile("abcdefghijk.flv")), sc.HandedOver);
        EXPECT_EQ(A::ConverterStarted(*Form), sc.HandedOver);
        EXPECT_EQ(Form->FolderEdit->isEnabled(), !sc.HandedOver);
        // The next case starts afresh: no converter running, no FLV in the way, a new connection.
        DestroyForm();
        EmptyTempFolder();
        CreateForm();
        Form->PageRadioButton->setChecked(true);
        Form->FolderEdit->setText(Output.path());
        Form->PageEdit->setText(PageAddress());
    }
}

struct PageCase {
    const char* Name;
    test::RequestHandler Answer;
    QStringList Log;
};

TEST_F(WatchPageTest, PageFailuresEndWithOneMessageAndGiveTheControlsBack)
{
    const QString connecting = "Connecting to 127.0.0.1.";
    const std::vector<PageCase> cases = {
        {"404", [](auto&, auto& c) { c.Send(Response(404, "Not Found", {}, "no such page")); },
         {connecting, "Connected.", "Can't read Youtube web page.", ""}},
        {"cut short", [](auto&, auto& c) { Cut(c, 4000, 100); },
         {connecting, "Read bytes: 0kb / 3kb (2%) ...", "Can't read Youtube web page.", ""}},
        {"no token", [](auto&, auto& c) { Answer(c, WatchPage("abcdefghijk", "")); },
         {connecting, "Read bytes: 2kb / 2kb ...", "Can't read Youtube video information.", ""}},
        {"empty page", [](auto&, auto& c) { Answer(c, ""); },
         {connecting, "Read bytes: 0kb ...", "Can't read Youtube video information.", ""}},
        // Last: its handler is still waiting when the test ends.
        {"silent server", [](auto&, auto& c) { c.WaitForStop(10s); },
         {connecting, "Connected.", "Can't read Youtube web page.", ""}},
    };
    for (const PageCase& pc : cases) {
        SCOPED_TRACE(pc.Name);
        Page = pc.Answer;
        const std::size_t before = Server.Requests().size();
        Form->ConvertButton->click();
        ASSERT_TRUE(WaitForConverterStart());
        EXPECT_EQ(Form->Log.Lines(), pc.Log);
        EXPECT_TRUE(Form->FolderEdit->isEnabled());
        EXPECT_TRUE(Form->PageEdit->isEnabled());
        EXPECT_FALSE(A::ConverterStarted(*Form));
        EXPECT_EQ(Server.Requests().size(), before + 1) << "no stream request";
        EXPECT_EQ(test::EntriesBelow(Root.path()), QStringList{"tmp"});
        // A new connection for the next case, so each log starts with its status lines.
        DestroyForm();
        CreateForm();
        Form->PageRadioButton->setChecked(true);
        Form->FolderEdit->setText(Output.path());
        Form->PageEdit->setText(PageAddress());
    }
}

TEST_F(WatchPageTest, StalledStreamFailsWhileTheWindowKeepsProcessingEvents)
{
    std::atomic<bool> stalling{false};
    Stream = [&stalling](const ReceivedRequest&, ServerConnection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n");
        stalling = true;
        c.WaitForStop(10s);
    };
    int eventsWhileStalled = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (stalling)
            ++eventsWhileStalled;
    });
    probe.start(10);
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForConverterStart());
    probe.stop();

    EXPECT_EQ(Form->Log.Lines(), QStringList({"Connecting to 127.0.0.1.", "Read bytes: 2kb / 2kb ...",
                                              "Can't analysis Youtube web page.", ""}));
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
    EXPECT_GE(eventsWhileStalled, 2);
}

struct IdCase {
    std::string Id;
    QString FileStem;
    std::string OnTheWire;   // the id as the request line carries it
};

TEST_F(WatchPageTest, IdWithPathOrAddressCharactersKeepsTemporaryNamesInsideAndGoesIntoTheAddress)
{
    const std::vector<IdCase> cases = {
        {"../../escape1", "______escape1", "../../escape1"},
        {"dir/sub/file1", "dir_sub_file1", "dir/sub/file1"},
        {"/abs/olute/x", "_abs_olute_x", "/abs/olute/x"},
        {"..%2F..%2Fx12", "___2F___2Fx12", "..%2F..%2Fx12"},
        // A blank cannot stand in a request line; it is sent encoded.
        {"in ner&id=x", "in_ner_id_x", "in%20ner&id=x"},
    };
    for (const IdCase& ic : cases) {
        SCOPED_TRACE(ic.Id);
        Page = [id = ic.Id](const ReceivedRequest&, ServerConnection& c) { Answer(c, WatchPage(id, Token)); };
        Form->ConvertButton->click();
        ASSERT_TRUE(WaitForConverterStart());

        const QString flv = JobFile(ic.FileStem + ".flv");
        const QString jobFolder = "tmp/" + QFileInfo(QFileInfo(flv).absolutePath()).fileName();
        EXPECT_EQ(A::SourceFile(*Form), flv);
        EXPECT_EQ(A::OutputFile(*Form), QFileInfo(flv).absolutePath() + "/" + ic.FileStem + ".avi");
        EXPECT_EQ(test::EntriesBelow(Root.path()), (QStringList{"tmp", jobFolder, jobFolder + "/" + ic.FileStem + ".flv"}));
        EXPECT_EQ(Server.Requests().back().Target, "/get_video?video_id=" + ic.OnTheWire + "&t=" + Token);
        EXPECT_EQ(Form->Log.Lines().mid(2), QStringList({"Start convert video ...", ""}));
        DestroyForm();
        EmptyTempFolder();
        CreateForm();
        Form->PageRadioButton->setChecked(true);
        Form->FolderEdit->setText(Output.path());
        Form->PageEdit->setText(PageAddress());
    }
}

TEST_F(WatchPageTest, DuringTheDownloadThePreviousJobsEndedConverterPlaysNoPart)
{
    // A first job whose MEncoder ends at once without output: the job ends, its process stays
    // on record as ended.
    Tools.SetPlan("mencoder", "exit 0\n");
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd());
    ASSERT_TRUE(Form->Log.Lines().contains("Can't create output file."));

    // The second job's stream comes slowly, so the event loop turns several times meanwhile.
    Tools.SetPlan("mencoder", "args " + ArgsFile() + "\nwait-file " + Output.path() + "/release\n");
    Stream = [](const ReceivedRequest&, ServerConnection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n");
        for (int piece = 0; piece < 3; ++piece) {
            c.WaitForStop(200ms);
            c.Send(std::string(1000, 'p'));
        }
    };
    int ticks = 0;
    bool startedSeen = false;
    bool enabledSeen = false;
    QObject::connect(&Heartbeat, &QTimer::timeout, Form.get(), [&] {
        if (Form->Log.Lines().contains("Start convert video ..."))
            return;
        ++ticks;
        startedSeen = startedSeen || A::ConverterStarted(*Form);
        enabledSeen = enabledSeen || Form->FolderEdit->isEnabled();
    });
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForConverterStart());

    EXPECT_GE(ticks, 2);
    EXPECT_FALSE(startedSeen);
    EXPECT_FALSE(enabledSeen);
    // The first job's connection may be reused, with no status lines; the end is the same.
    EXPECT_EQ(Form->Log.Lines().mid(Form->Log.Count() - 3),
              QStringList({"Read bytes: 2kb / 2kb ...", "Start convert video ...", ""}));
    EXPECT_TRUE(A::ConverterStarted(*Form));
    EXPECT_EQ(test::ReadAll(JobFile("abcdefghijk.flv")), QByteArray(3000, 'p'));
}

}  // namespace
}  // namespace clipora
