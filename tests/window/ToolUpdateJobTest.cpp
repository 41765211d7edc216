// A watch page of today in the real window when the yt-dlp there is old: the offer to fetch a
// current one, answered through the desktop seam; the verified fetch from a release server of the
// test's own, signed with a key made for the run, as a step of the job; the job that goes on with
// the new copy, or with the old one when the answer is No or the fetch fails; Stop during a stalled
// fetch; deno given only to a yt-dlp that takes it; and the advice after yt-dlp's error.
#include "support/FormFixture.h"
#include "support/MakeZip.h"
#include "support/ReleaseServer.h"
#include "support/SigningKeys.h"
#include "ytdlp/ToolFolderTrust.h"
#include "ytdlp/YtDlpAdvice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>

#include <chrono>
#include <optional>

namespace clipora {
namespace {

using namespace std::chrono_literals;
using test::FormFixture;
using test::ServedFault;
using A = FormTestAccess;

const QString OldOffer = "The yt-dlp on this computer is from 2023-03-04. Video sites change often, and an old "
                         "yt-dlp usually fails. Download the current yt-dlp from its publisher now?";
const QString OldOfferWithDeno = "The yt-dlp on this computer is from 2023-03-04. Video sites change often, and an "
                                 "old yt-dlp usually fails. Download the current yt-dlp and deno from their "
                                 "publishers now (about 45 MB)?";
const QString NoneOffer = "Clipora needs yt-dlp to read this page. Download the current yt-dlp from its publisher now?";
const QString CantRead = "Can't read Youtube video information.";

QByteArray Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The release of the current yt-dlp: today's.
QString NewVersion()
{
    return QDate::currentDate().toString("yyyy.MM.dd");
}

QString ReadyLine()
{
    return "yt-dlp " + NewVersion() + " is ready.";
}

class ToolUpdateJobTest : public FormFixture {
protected:
    static void SetUpTestSuite() { Keys = new test::SigningKeys; }
    static void TearDownTestSuite()
    {
        delete Keys;
        Keys = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(Keys->Ready()) << Keys->Failure.toStdString();
        TmpDir.emplace(Temp.path());
        ReleaseKeyring = Keys->ReleaseKeyring();
        ReleaseFingerprint = Keys->ReleaseFingerprint;
        Now = [this] { return QDateTime::currentDateTime().addDays(DaysAhead); };
        YtDlpSearchPath = Bin.path();
        Server.Put("/watch?v=today", "<html><head><title>Today</title></head><body><video src=\"/v.mp4\"></video>");
        Tools.SetPlan("ffmpeg", "out size=     100kB time=00:00:01.00\\r\noutput 100\n");
        WriteSettings(false);
        FormFixture::SetUp();
        PrepareForm();
    }

    void TearDown() override
    {
        FormFixture::TearDown();
        TmpDir.reset();
    }

    void PrepareForm()
    {
        Form->PageRadioButton->setChecked(true);
        Form->PageEdit->setText(Site() + "/watch?v=today");
        Form->FolderEdit->setText(Output.path());
    }

    QString Site() const
    {
        QString site = Server.Folder("/");
        site.chop(1);
        return site;
    }

    // The settings the window starts with: the site and the mirrors on the test's server.
    void WriteSettings(bool updateRemembered)
    {
        Tools.WriteSettings(QString("[convert]\nsite=%1\n[yt-dlp]\n%2releases=%3\ndenoreleases=%4\n")
                                .arg(Site(), updateRemembered ? "update=1\n" : "", Server.Folder("/yt/"),
                                     Server.Folder("/deno/")));
    }

    // A yt-dlp of `version` as a shell script: it answers --version and --help (naming
    // --js-runtimes when `takesRuntime`) and otherwise hands its arguments to the fake converter
    // with `name`'s plan, which writes them to ArgsFile(name) first. `padding` bytes of comment
    // make it as large as a test needs.
    QByteArray FakeYtDlp(const QString& name, const QByteArray& version, bool takesRuntime, int padding = 0) const
    {
        const QByteArray help = takesRuntime ? "    --js-runtimes RUNTIME[:PATH]  a runtime" : "    --cookies FILE  cookies";
        return "#!/bin/sh\n# " + QByteArray(padding, 'p') + "\n"
               "case \"$1\" in\n"
               "--version) printf '%s\\n' '" + version + "'; exit 0 ;;\n"
               "--help) printf '%s\\n' 'Usage: yt-dlp [OPTIONS] URL' '" + help + "'; exit 0 ;;\n"
               "esac\n"
               "exec '" + QFile::encodeName(CLIPORA_FAKE_CONVERTER) + "' '--plan=" + QFile::encodeName(PlanFile(name)) +
               "' \"$@\"\n";
    }

    QString PlanFile(const QString& name) const { return Reports.path() + "/" + name + ".plan"; }
    QString ArgsFile(const QString& name) const { return Reports.path() + "/" + name + ".args"; }

    // The plan of a yt-dlp that downloads the page's video.
    void PlanDownload(const QString& name) const
    {
        WritePlan(name, "args " + ArgsFile(name) + "\nout [clipora-title] \"Today\"\\n\ndownload mp4 5000\n");
    }

    void WritePlan(const QString& name, const QString& plan) const { test::WriteTestFile(PlanFile(name), plan.toUtf8()); }

    // Debian's old yt-dlp on the search path, downloading with the plan "old".
    void PutOldYtDlp(bool takesRuntime = false)
    {
        PlanDownload("old");
        test::MakeProgram(Bin.path() + "/yt-dlp", FakeYtDlp("old", "2023.03.04", takesRuntime));
    }

    void PutDenoOnPath() { test::MakeProgram(Bin.path() + "/deno", DenoScript("1.0.0")); }

    static QByteArray DenoScript(const QByteArray& version)
    {
        return "#!/bin/sh\nprintf '%s\\n' 'deno " + version + " (stable, release, x86_64-unknown-linux-gnu)'\n";
    }

    // A current yt-dlp on the release server, downloading with the plan "new", its checksum list
    // signed by `signer`.
    void PublishYtDlp(const QString& signer, ServedFault fault = ServedFault::None, int padding = 0)
    {
        PlanDownload("new");
        NewYtDlp = FakeYtDlp("new", NewVersion().toUtf8(), true, padding);
        const QByteArray sums = Sha256Hex("a windows build") + "  yt-dlp.exe\n" + Sha256Hex(NewYtDlp) + "  yt-dlp\n";
        Server.Put("/yt/SHA2-256SUMS", sums);
        Server.Put("/yt/SHA2-256SUMS.sig", Keys->Sign(sums, signer));
        Server.Put("/yt/yt-dlp", NewYtDlp, fault);
    }

    void PublishDeno()
    {
        // A zip holding one program "deno", as deno's publisher packs it.
        const QByteArray zip = test::MakeZip({{"deno", DenoScript("2.9.6")}});
        Server.Put("/deno/deno-x86_64-unknown-linux-gnu.zip", zip);
        Server.Put("/deno/deno-x86_64-unknown-linux-gnu.zip.sha256sum",
                   Sha256Hex(zip) + "  deno-x86_64-unknown-linux-gnu.zip\n");
    }

    // Runs a job from the click to its end; the log as it ended.
    QStringList Convert()
    {
        Form->ConvertButton->click();
        EXPECT_TRUE(WaitForJobEnd(60000));
        return Form->Log.Lines();
    }

    // The arguments the yt-dlp of `name` was run with; empty when it never ran.
    QStringList ArgsOf(const QString& name) const
    {
        QStringList args;
        if (!QFile::exists(ArgsFile(name)))
            return args;
        QList<QByteArray> all = test::ReadAll(ArgsFile(name)).split('\0');
        all.removeLast();
        for (const QByteArray& arg : all)
            args << QString::fromUtf8(arg);
        return args;
    }

    QStringList OwnEntries() const
    {
        return QDir(OwnToolFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Name);
    }

    static bool Converted(const QStringList& log)
    {
        return !log.isEmpty() && log.last().startsWith("Output video file: ");
    }

    static std::string Shown(const QStringList& log) { return log.join(" | ").toStdString(); }

    static test::SigningKeys* Keys;
    test::ReleaseServer Server;
    QTemporaryDir Bin;
    QTemporaryDir Reports;
    QTemporaryDir Temp;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
    QByteArray NewYtDlp;
    // The window's clock runs this many days ahead of the real one.
    int DaysAhead = 0;
};

test::SigningKeys* ToolUpdateJobTest::Keys = nullptr;

TEST_F(ToolUpdateJobTest, YesFetchesAVerifiedYtDlpAndTheJobGoesOnWithItAndItsRuntime)
{
    PutOldYtDlp();
    PutDenoOnPath();
    PublishYtDlp(Keys->ReleaseFingerprint);
    Desk.QuestionAnswer = true;

    const QStringList log = Convert();

    EXPECT_EQ(Desk.Questions, QStringList{OldOffer});
    EXPECT_EQ(Desk.QuestionDefaults, QList<bool>{true});
    ASSERT_TRUE(Converted(log)) << Shown(log);
    const qsizetype fetch = log.indexOf("Downloading yt-dlp ...");
    const qsizetype ready = log.indexOf(ReadyLine());
    const qsizetype download = log.indexOf("Downloading with yt-dlp ...");
    EXPECT_TRUE(fetch >= 0 && fetch < ready && ready < download) << Shown(log);
    EXPECT_TRUE(log.at(fetch + 1).startsWith("Read bytes: ")) << Shown(log);

    EXPECT_EQ(ArgsOf("old"), QStringList()) << "the old yt-dlp ran although a new one was fetched";
    const QStringList args = ArgsOf("new");
    const qsizetype runtime = args.indexOf("--js-runtimes");
    ASSERT_GE(runtime, 0) << args.join(" ").toStdString();
    EXPECT_EQ(args.value(runtime + 1), "deno:" + Bin.path() + "/deno");
    EXPECT_EQ(args.last(), Site() + "/watch?v=today");

    EXPECT_EQ(OwnEntries(), QStringList{"yt-dlp"});
    EXPECT_EQ(test::ReadAll(OwnToolFolder + "yt-dlp"), NewYtDlp);
    EXPECT_TRUE(ReadYtDlpSettings(Tools.Path() + "Clipora.ini").UpdateRemembered) << "the Yes was not remembered";
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "the fetch or the download left files behind";
}

TEST_F(ToolUpdateJobTest, WithoutADenoTheFetchBringsOneTooAndYtDlpIsToldToUseIt)
{
    PutOldYtDlp();
    PublishYtDlp(Keys->ReleaseFingerprint);
    PublishDeno();
    Desk.QuestionAnswer = true;

    const QStringList log = Convert();

    EXPECT_EQ(Desk.Questions, QStringList{OldOfferWithDeno});
    ASSERT_TRUE(Converted(log)) << Shown(log);
    EXPECT_TRUE(log.contains(ReadyLine())) << Shown(log);
    EXPECT_TRUE(log.contains("deno 2.9.6 is ready.")) << Shown(log);
    const QStringList args = ArgsOf("new");
    const qsizetype runtime = args.indexOf("--js-runtimes");
    ASSERT_GE(runtime, 0) << args.join(" ").toStdString();
    EXPECT_EQ(args.value(runtime + 1), "deno:" + OwnToolFolder + "deno");
}

TEST_F(ToolUpdateJobTest, NoGoesOnWithTheOldYtDlpAndIsNotAskedAgainInTheSameRun)
{
    // An old yt-dlp knows no runtime: it is not told of the deno there is.
    PutOldYtDlp(false);
    PutDenoOnPath();
    PublishYtDlp(Keys->ReleaseFingerprint);

    for (int job = 1; job <= 2; ++job) {
        QFile::remove(ArgsFile("old"));
        const QStringList log = Convert();
        ASSERT_TRUE(Converted(log)) << "job " << job << ": " << Shown(log);
        EXPECT_FALSE(log.contains("Downloading yt-dlp ...")) << Shown(log);
        const QStringList args = ArgsOf("old");
        ASSERT_FALSE(args.isEmpty()) << "job " << job << ": the old yt-dlp did not run";
        EXPECT_FALSE(args.contains("--js-runtimes")) << args.join(" ").toStdString();
    }
    EXPECT_EQ(Desk.Questions, QStringList{OldOffer}) << "asked again in the same run";
    EXPECT_EQ(Server.RequestsFor("/yt/SHA2-256SUMS"), 0);
    EXPECT_EQ(OwnEntries(), QStringList{});
    EXPECT_FALSE(ReadYtDlpSettings(Tools.Path() + "Clipora.ini").UpdateRemembered);

    // A new run of the program asks again.
    DestroyForm();
    CreateForm();
    PrepareForm();
    ASSERT_TRUE(Converted(Convert()));
    EXPECT_EQ(Desk.Questions.size(), 2);
}

// Clipora's own tool folder that another user could put a program into, or a link in its place:
// the copies there are not run, nothing is offered or fetched into it, the log says why once, and
// the job goes on with the yt-dlp on the search path.
TEST_F(ToolUpdateJobTest, AnOwnToolFolderOthersCanChangeIsNotUsed)
{
    enum class Kind { GroupWritable, Link };
    for (const Kind kind : {Kind::GroupWritable, Kind::Link}) {
        SCOPED_TRACE(kind == Kind::GroupWritable ? "group-writable" : "a link");
        QDir(OwnToolFolder).removeRecursively();
        QFile::remove(QDir::cleanPath(OwnToolFolder));
        QTemporaryDir elsewhere;
        QString copies = OwnToolFolder;
        if (kind == Kind::Link) {
            copies = elsewhere.path() + "/";
            ASSERT_TRUE(QFile::link(elsewhere.path(), QDir::cleanPath(OwnToolFolder)));
        } else {
            ASSERT_TRUE(QDir().mkpath(OwnToolFolder));
            ASSERT_TRUE(QFile::setPermissions(OwnToolFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                 QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                                 QFileDevice::WriteGroup | QFileDevice::ExeGroup));
        }
        PlanDownload("own");
        test::MakeProgram(copies + "yt-dlp", FakeYtDlp("own", NewVersion().toUtf8(), true));
        QFile::remove(ArgsFile("own"));
        QFile::remove(ArgsFile("old"));
        PutOldYtDlp();
        PublishYtDlp(Keys->ReleaseFingerprint);
        Desk.Questions.clear();

        const QStringList log = Convert();

        ASSERT_TRUE(Converted(log)) << Shown(log);
        EXPECT_EQ(log.count(UntrustedToolFolderLine(OwnToolFolder)), 1) << Shown(log);
        EXPECT_TRUE(Desk.Questions.isEmpty()) << Desk.Questions.join(" | ").toStdString();
        EXPECT_EQ(ArgsOf("own"), QStringList()) << "the copy in the folder others can change was run";
        EXPECT_FALSE(ArgsOf("old").isEmpty()) << "the yt-dlp on the search path did not run";
        EXPECT_EQ(Server.RequestsFor("/yt/SHA2-256SUMS"), 0);
        EXPECT_EQ(QDir(copies).entryList(QDir::Files), QStringList{"yt-dlp"});
        QFile::remove(QDir::cleanPath(OwnToolFolder));
    }
}

TEST_F(ToolUpdateJobTest, WithoutAnyYtDlpTheOfferSaysSoAndNoEndsTheJobAsBefore)
{
    PutDenoOnPath();
    const QStringList log = Convert();
    EXPECT_EQ(Desk.Questions, QStringList{NoneOffer});
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{CantRead, ""})) << Shown(log);
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
}

TEST_F(ToolUpdateJobTest, AFetchThatFailsItsCheckInstallsNothingAndTheJobGoesOnWithTheOldYtDlp)
{
    struct Case {
        const char* Name;
        bool OtherSigner;
        ServedFault Fault;
        QString Line;
    };
    const Case cases[] = {
        {"signed by another key", true, ServedFault::None,
         "The download of yt-dlp failed its signature check; nothing was installed."},
        {"cut short", false, ServedFault::Cut, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(ArgsFile("old"));
        DestroyForm();
        CreateForm();
        PrepareForm();
        PutOldYtDlp();
        PutDenoOnPath();
        PublishYtDlp(c.OtherSigner ? Keys->OtherFingerprint : Keys->ReleaseFingerprint, c.Fault);
        Desk.QuestionAnswer = true;

        const QStringList log = Convert();

        ASSERT_TRUE(Converted(log)) << Shown(log);
        const qsizetype failure = c.Line.isEmpty() ? log.indexOf(QRegularExpression("^Can't download yt-dlp: .*\\.$"))
                                                   : log.indexOf(c.Line);
        ASSERT_GE(failure, 0) << Shown(log);
        EXPECT_EQ(log.value(failure + 1), "Downloading with yt-dlp ...") << Shown(log);
        EXPECT_FALSE(ArgsOf("old").isEmpty()) << "the old yt-dlp did not run";
        EXPECT_EQ(OwnEntries(), QStringList{});
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
    }
}

TEST_F(ToolUpdateJobTest, ARememberedYesFetchesWithoutAsking)
{
    WriteSettings(true);
    DestroyForm();
    CreateForm();
    PrepareForm();
    PutOldYtDlp();
    PutDenoOnPath();
    PublishYtDlp(Keys->ReleaseFingerprint);

    const QStringList log = Convert();

    EXPECT_EQ(Desk.Questions, QStringList{});
    ASSERT_TRUE(Converted(log)) << Shown(log);
    EXPECT_TRUE(log.contains(ReadyLine())) << Shown(log);
    EXPECT_EQ(ArgsOf("old"), QStringList{});
    EXPECT_FALSE(ArgsOf("new").isEmpty());

    // Our copy, fetched today, is not looked at again the next time, but once it is a week old.
    const int asked = Server.RequestsFor("/yt/SHA2-256SUMS");
    QFile::remove(ArgsFile("new"));
    DaysAhead = 6;
    const QStringList again = Convert();
    ASSERT_TRUE(Converted(again)) << Shown(again);
    EXPECT_EQ(Server.RequestsFor("/yt/SHA2-256SUMS"), asked);
    EXPECT_FALSE(again.contains("Downloading yt-dlp ...")) << Shown(again);
    EXPECT_FALSE(ArgsOf("new").isEmpty());

    DaysAhead = 8;
    const QStringList later = Convert();
    ASSERT_TRUE(Converted(later)) << Shown(later);
    EXPECT_EQ(Server.RequestsFor("/yt/SHA2-256SUMS"), asked + 1);
    EXPECT_EQ(Server.RequestsFor("/yt/yt-dlp"), 1) << "an unchanged yt-dlp was downloaded again";
    EXPECT_TRUE(later.contains("yt-dlp is up to date.")) << Shown(later);
    EXPECT_EQ(Desk.Questions, QStringList{});
}

TEST_F(ToolUpdateJobTest, StopDuringAStalledFetchEndsTheJobAndLeavesNothing)
{
    PutOldYtDlp();
    PutDenoOnPath();
    PublishYtDlp(Keys->ReleaseFingerprint, ServedFault::Stall, 256 * 1024);
    Desk.QuestionAnswer = true;

    Form->ConvertButton->click();
    // The program's download has begun and hangs halfway, its partial copy in our folder.
    ASSERT_TRUE(test::RunUntil([&] { return Server.RequestsFor("/yt/yt-dlp") == 1 && !OwnEntries().isEmpty(); },
                               30000))
        << Shown(Form->Log.Lines());
    ASSERT_TRUE(Form->JobRunning());

    const auto before = std::chrono::steady_clock::now();
    A::Job(*Form).Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s) << "Stop waited for the stalled download";
    EXPECT_FALSE(Form->JobRunning());
    const QStringList log = Form->Log.Lines();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"Stopped.", ""})) << Shown(log);
    EXPECT_EQ(OwnEntries(), QStringList{});
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
    // Nothing of the stopped job comes later: whatever its thread had handed over before Stop is
    // delivered before a call queued now, and the log stays as Stop left it.
    bool marker = false;
    QMetaObject::invokeMethod(Form.get(), [&marker] { marker = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(test::RunUntil([&] { return marker; }, 10000));
    EXPECT_EQ(Form->Log.Lines(), log);
    EXPECT_EQ(ArgsOf("old"), QStringList{});
}

TEST_F(ToolUpdateJobTest, YtDlpsErrorIsFollowedByWhatToDoAboutIt)
{
    PutOldYtDlp();
    PutDenoOnPath();
    const QString error = "ERROR: [youtube] today: Sign in to confirm you're not a bot. Use --cookies-from-browser";
    WritePlan("old", "err " + error + "\\n\nexit 1\n");

    const QStringList log = Convert();

    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log.mid(log.size() - 4), (QStringList{error, SignInAdvice({}), CantRead, ""})) << Shown(log);
}

}  // namespace
}  // namespace clipora
