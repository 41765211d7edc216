// The fetch of a current yt-dlp against a release server of the test's own, signed with a test key
// made for the run: what is logged and installed when all is well, and that every way a release or
// its download can go wrong installs nothing and leaves an earlier copy working.
#include "tools/ToolFetch.h"

#include "support/SigningKeys.h"
#include "support/TestMounts.h"
#include "tools/Checksums.h"
#include "web/ToolFetchFixture.h"
#include "net/TransferLine.h"
#include "tools/UpdateOffer.h"

#include <QCryptographicHash>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace clipora {
namespace {

using namespace std::chrono_literals;
using test::ServedFault;

const QString Name = "yt-dlp";
const QString SignatureFailure = "The download of yt-dlp failed its signature check; nothing was installed.";
const QString ChecksumFailure = "The download of yt-dlp does not match its checksum; nothing was installed.";
const QString OlderRefused = "The yt-dlp offered is older than the one Clipora has; nothing was installed.";

QByteArray Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

class YtDlpFetchTest : public test::ToolFetchFixture {
protected:
    static void SetUpTestSuite() { Keys = new test::SigningKeys; }
    static void TearDownTestSuite()
    {
        delete Keys;
        Keys = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(Keys->Ready()) << Keys->Failure.toStdString(); }

    // Publishes `program` with a checksum list that names it among others, signed by `signer`.
    void Publish(const QByteArray& program, const QString& signer)
    {
        Program = program;
        Sums = Sha256Hex("a windows build") + "  yt-dlp.exe\n" + Sha256Hex(program) + "  yt-dlp\n" +
               Sha256Hex("a tarball") + "  yt-dlp.tar.gz\n";
        Server.Put("/yt/SHA2-256SUMS", Sums);
        Server.Put("/yt/SHA2-256SUMS.sig", Keys->Sign(Sums, signer));
        Server.Put("/yt/yt-dlp", program);
    }

    ToolFetchRequest Request() const
    {
        ToolFetchRequest request;
        request.Releases = Server.Folder("/yt");   // without its "/", which the fetch adds
        request.TargetFolder = Target();
        request.Keyring = Keys->ReleaseKeyring();
        request.Fingerprint = Keys->ReleaseFingerprint;
        request.StallTimeout = 60s;
        return request;
    }

    ToolFetchResult Fetch(const ToolFetchRequest& request) { return FetchYtDlp(request, Events(), Cancelled); }
    ToolFetchResult Fetch() { return Fetch(Request()); }

    static test::SigningKeys* Keys;
    QByteArray Program;
    QByteArray Sums;
};

test::SigningKeys* YtDlpFetchTest::Keys = nullptr;

const QByteArray Current = test::FakeTool("2026.12.01", "--js-runtimes", 300 * 1024);
const QByteArray Old = test::FakeTool("2023.03.04", "--no-such-option");

TEST(ToolFetchRequestTest, PublishersUnlessAMirrorIsSetAndTheKeyringBesideTheProgram)
{
    const ToolFetchRequest ytDlp = YtDlpFetchRequest("/usr/lib/clipora/", "/home/u/.local/share/Clipora/", std::nullopt);
    EXPECT_EQ(ytDlp.Releases, "https://github.com/yt-dlp/yt-dlp/releases/latest/download/");
    EXPECT_EQ(ytDlp.TargetFolder, "/home/u/.local/share/Clipora/");
    EXPECT_EQ(ytDlp.Keyring, "/usr/lib/clipora/yt-dlp-release.gpg");
    EXPECT_EQ(ytDlp.Fingerprint, "AC0CBBE6848D6A873464AF4E57CF65933B5A7581");
    EXPECT_EQ(ytDlp.Gpgv, "/usr/bin/gpgv");
    EXPECT_EQ(ytDlp.StallTimeout, 60s);
    EXPECT_EQ(ytDlp.DownloadLimit, 200LL * 1024 * 1024);
    EXPECT_EQ(YtDlpFetchRequest("/a/", "/o/", QString("http://m/y/")).Releases, "http://m/y/");

    const ToolFetchRequest deno = DenoFetchRequest("/o/", std::nullopt);
    EXPECT_EQ(deno.Releases, "https://github.com/denoland/deno/releases/latest/download/");
    EXPECT_EQ(deno.TargetFolder, "/o/");
    EXPECT_EQ(DenoFetchRequest("/o/", QString("http://m/d/")).Releases, "http://m/d/");
}

TEST_F(YtDlpFetchTest, AVerifiedReleaseIsInstalledOverTheEarlierCopyAndSaysItIsReady)
{
    PutEarlierCopy(Name, Old);
    Publish(Current, Keys->ReleaseFingerprint);

    const ToolFetchResult result = Fetch();

    EXPECT_EQ(result.Outcome, ToolFetchOutcome::Installed);
    EXPECT_EQ(result.Path, Target() + Name);
    EXPECT_EQ(result.Version, "2026.12.01");
    const QString transfer = TransferLine(Current.size(), static_cast<std::uint64_t>(Current.size()));
    EXPECT_EQ(Log, QStringList({"Downloading yt-dlp ...", transfer, "yt-dlp 2026.12.01 is ready."}));
    EXPECT_EQ(Entries(), QStringList{Name});
    EXPECT_EQ(Content(Target() + Name), Current);
    EXPECT_EQ(test::ModeOf(Target() + Name), 0755u);
    EXPECT_EQ(VersionOf(Target() + Name), "2026.12.01");
}

TEST_F(YtDlpFetchTest, TheToolFolderIsMadePrivateWhenMissing)
{
    ASSERT_TRUE(QDir(Root.path() + "/data").removeRecursively());
    Publish(Current, Keys->ReleaseFingerprint);

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Installed) << Log.join('\n').toStdString();

    EXPECT_EQ(VersionOf(Target() + Name), "2026.12.01");
    EXPECT_EQ(test::ModeOf(Root.path() + "/data"), 0700u);
    EXPECT_EQ(test::ModeOf(Target()), 0700u);
}

TEST_F(YtDlpFetchTest, AnUnchangedReleaseDownloadsOnlyTheChecksumsAndRenewsTheCheckTime)
{
    Publish(Current, Keys->ReleaseFingerprint);
    ASSERT_EQ(Fetch().Outcome, ToolFetchOutcome::Installed);
    // As if installed long ago.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Target() + Name).constData(), old, 0), 0);
    Log.clear();

    const ToolFetchResult result = Fetch();

    EXPECT_EQ(result.Outcome, ToolFetchOutcome::UpToDate);
    EXPECT_EQ(result.Path, Target() + Name);
    EXPECT_EQ(Log, QStringList({"Downloading yt-dlp ...", "yt-dlp is up to date."}));
    EXPECT_EQ(Server.RequestsFor("/yt/yt-dlp"), 1);
    EXPECT_EQ(Server.RequestsFor("/yt/SHA2-256SUMS"), 2);
    EXPECT_EQ(Server.RequestsFor("/yt/SHA2-256SUMS.sig"), 2);
    EXPECT_EQ(Server.RequestCount(), 5);
    const std::optional<QDateTime> checked = LastChecked(Target() + Name);
    ASSERT_TRUE(checked.has_value());
    EXPECT_LT(checked->secsTo(QDateTime::currentDateTime()), 600);
}

// What a failure case may change after the current release was published.
struct Arrangement {
    test::ReleaseServer& Server;
    ToolFetchRequest& Request;
    const test::SigningKeys& Keys;
    QByteArray Sums;
    std::function<void(const QByteArray& program, const QString& signer)> Publish;
};

struct FailureCase {
    const char* Name;
    std::function<void(Arrangement& a)> Arrange;
    QString Line;   // the log's last line, or its start when it ends with "*"
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.Name;
}

class YtDlpFetchFailure : public YtDlpFetchTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(YtDlpFetchFailure, EndsWithOneLineAndInstallsNothing)
{
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier copy" : "into an empty folder");
        QFile::remove(Target() + Name);
        Earlier.clear();
        if (earlier)
            PutEarlierCopy(Name, Old);
        Log.clear();
        Publish(Current, Keys->ReleaseFingerprint);
        ToolFetchRequest request = Request();
        Arrangement arrangement{Server, request, *Keys, Sums,
                                [this](const QByteArray& program, const QString& signer) { Publish(program, signer); }};
        GetParam().Arrange(arrangement);

        const ToolFetchResult result = Fetch(request);

        EXPECT_EQ(result.Outcome, ToolFetchOutcome::Failed);
        ASSERT_GE(Log.size(), 2);
        EXPECT_EQ(Log.first(), "Downloading yt-dlp ...");
        const QString& expected = GetParam().Line;
        if (expected.endsWith('*'))
            EXPECT_TRUE(Log.last().startsWith(expected.chopped(1))) << Log.last().toStdString();
        else
            EXPECT_EQ(Log.last(), expected);
        EXPECT_EQ(Log.filter("Can't download").size() + Log.filter("nothing was installed").size(), 1);
        ExpectOnlyTheEarlierCopy(Name, "2023.03.04");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YtDlpFetchFailure,
    testing::Values(
        FailureCase{"ListChangedAfterSigning",
                    [](Arrangement& a) {
                        a.Server.Put("/yt/SHA2-256SUMS", a.Sums + Sha256Hex("more") + "  yt-dlp_linux\n");
                    },
                    SignatureFailure},
        FailureCase{"SignatureDamaged",
                    [](Arrangement& a) {
                        a.Server.Put("/yt/SHA2-256SUMS.sig", "-----BEGIN PGP SIGNATURE-----\nnonsense\n");
                    },
                    SignatureFailure},
        FailureCase{"SignedByAnotherKey",
                    [](Arrangement& a) {
                        a.Publish(Current, a.Keys.OtherFingerprint);
                    },
                    SignatureFailure},
        // gpgv itself is content with a keyring that holds the signer: only the expected key counts.
        FailureCase{"AnotherKeyAddedToTheKeyring",
                    [](Arrangement& a) {
                        a.Publish(Current, a.Keys.OtherFingerprint);
                        a.Request.Keyring = a.Keys.BothKeyring();
                    },
                    SignatureFailure},
        FailureCase{"ProgramNotTheListedOne",
                    [](Arrangement& a) {
                        a.Server.Put("/yt/yt-dlp", test::FakeTool("2026.12.01", "--js-runtimes", 100));
                    },
                    ChecksumFailure},
        FailureCase{"ListWithoutTheProgram",
                    [](Arrangement& a) {
                        const QByteArray sums = Sha256Hex("x") + "  yt-dlp.exe\n";
                        a.Server.Put("/yt/SHA2-256SUMS", sums);
                        a.Server.Put("/yt/SHA2-256SUMS.sig",
                                   a.Keys.Sign(sums, a.Keys.ReleaseFingerprint));
                    },
                    "Can't download yt-dlp: SHA2-256SUMS lists no yt-dlp."},
        FailureCase{"ProgramNotFound",
                    [](Arrangement& a) {
                        a.Server.SetFault("/yt/yt-dlp", ServedFault::NotFound);
                    },
                    "Can't download yt-dlp: yt-dlp: HTTP/1.1 404 Not Found."},
        FailureCase{"SignatureNotFound",
                    [](Arrangement& a) {
                        a.Server.SetFault("/yt/SHA2-256SUMS.sig", ServedFault::NotFound);
                    },
                    "Can't download yt-dlp: SHA2-256SUMS.sig: HTTP/1.1 404 Not Found."},
        FailureCase{"TransferCut",
                    [](Arrangement& a) {
                        a.Server.SetFault("/yt/yt-dlp", ServedFault::Cut);
                    },
                    "Can't download yt-dlp: yt-dlp: *"},
        FailureCase{"TransferStalled",
                    [](Arrangement& a) {
                        a.Server.SetFault("/yt/yt-dlp", ServedFault::Stall);
                        a.Request.StallTimeout = 1s;
                    },
                    "Can't download yt-dlp: yt-dlp: No data received for 1000 ms."},
        FailureCase{"BodyWithoutEnd",
                    [](Arrangement& a) {
                        a.Server.SetFault("/yt/yt-dlp", ServedFault::Endless);
                        a.Request.DownloadLimit = 1024 * 1024 + 1;
                    },
                    "Can't download yt-dlp: yt-dlp is larger than 1048577 bytes."},
        // The real limit: a body announced larger is refused before it is read.
        FailureCase{"HugeBodyAnnounced",
                    [](Arrangement& a) {
                        a.Server.SetFault("/yt/yt-dlp", ServedFault::HugeAnnounced);
                    },
                    "Can't download yt-dlp: yt-dlp is larger than 200 MB."},
        FailureCase{"NoGpgv",
                    [](Arrangement& a) {
                        a.Request.Gpgv = "/nonexistent/gpgv";
                    },
                    "Can't download yt-dlp: /nonexistent/gpgv, which checks its signature, cannot be started."},
        FailureCase{"NoKeyring",
                    [](Arrangement& a) {
                        a.Request.Keyring = "/nonexistent/keyring.gpg";
                    },
                    "Can't download yt-dlp: the release key /nonexistent/keyring.gpg is missing."},
        FailureCase{"NewCopyDoesNotRun",
                    [](Arrangement& a) {
                        a.Publish(test::FakeTool("2026.12.01", "--js-runtimes", 0, 3),
                                  a.Keys.ReleaseFingerprint);
                    },
                    "Can't download yt-dlp: the new yt-dlp does not run on this computer."},
        FailureCase{"NoServer",
                    [](Arrangement& a) {
                        a.Request.Releases = "http://127.0.0.1:1/yt/";
                    },
                    "Can't download yt-dlp: SHA2-256SUMS: *"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

TEST_F(YtDlpFetchTest, AnOlderSignedReleaseIsRefusedAndTheNewerCopyKept)
{
    PutEarlierCopy(Name, Current);
    Publish(Old, Keys->ReleaseFingerprint);

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    const QString transfer = TransferLine(Old.size(), static_cast<std::uint64_t>(Old.size()));
    EXPECT_EQ(Log, QStringList({"Downloading yt-dlp ...", transfer, OlderRefused}));
    ExpectOnlyTheEarlierCopy(Name, "2026.12.01");
}

// The release is published in full under /elsewhere/ too, where 0.0.0.0 reaches it: a fetch that
// went there would find it and install it.
class YtDlpFetchPlainHttp : public YtDlpFetchTest, public testing::WithParamInterface<const char*> {
protected:
    QString Elsewhere() const { return Server.Folder("/elsewhere/", "0.0.0.0"); }
    int RequestsElsewhere() const
    {
        return Server.RequestsFor("/elsewhere/SHA2-256SUMS") + Server.RequestsFor("/elsewhere/SHA2-256SUMS.sig") +
               Server.RequestsFor("/elsewhere/yt-dlp");
    }
};

// The parameter: the file whose address redirects to plain http elsewhere, or "" for a mirror
// setting that is such an address itself.
TEST_P(YtDlpFetchPlainHttp, IsRefusedBeforeConnectingAndInstallsNothing)
{
    const QString redirected = GetParam();
    PutEarlierCopy(Name, Old);
    Publish(Current, Keys->ReleaseFingerprint);
    Server.Put("/elsewhere/SHA2-256SUMS", Sums);
    Server.Put("/elsewhere/SHA2-256SUMS.sig", Keys->Sign(Sums, Keys->ReleaseFingerprint));
    Server.Put("/elsewhere/yt-dlp", Current);
    ToolFetchRequest request = Request();
    QString line;
    if (redirected.isEmpty()) {
        request.Releases = Elsewhere();
        line = "Can't download yt-dlp: SHA2-256SUMS: " + Elsewhere() + "SHA2-256SUMS is not an https address.";
    } else {
        Server.PutRedirect("/yt/" + redirected.toStdString(), Elsewhere() + redirected);
        line = "Can't download yt-dlp: " + redirected + ": Redirected to " + Elsewhere() + redirected +
               ", which is not an https address.";
    }

    EXPECT_EQ(Fetch(request).Outcome, ToolFetchOutcome::Failed);

    ASSERT_GE(Log.size(), 2);
    EXPECT_EQ(Log.first(), "Downloading yt-dlp ...");
    EXPECT_EQ(Log.last(), line);
    EXPECT_EQ(Log.filter("Can't download").size(), 1);
    EXPECT_EQ(RequestsElsewhere(), 0);
    ExpectOnlyTheEarlierCopy(Name, "2023.03.04");
}

INSTANTIATE_TEST_SUITE_P(Addresses, YtDlpFetchPlainHttp, testing::Values("SHA2-256SUMS", "yt-dlp", ""),
                         [](const testing::TestParamInfo<const char*>& info) {
                             const std::string file = info.param;
                             return file == "SHA2-256SUMS" ? std::string("ChecksumListRedirected")
                                    : file == "yt-dlp"     ? std::string("ProgramRedirected")
                                                           : std::string("Mirror");
                         });

class YtDlpFetchUntrustedFolder : public YtDlpFetchTest, public testing::WithParamInterface<test::UntrustedFolder> {};

TEST_P(YtDlpFetchUntrustedFolder, FetchesNothingAndLeavesTheFolderAsItWas)
{
    PutEarlierCopy(Name, Old);
    Publish(Current, Keys->ReleaseFingerprint);
    MakeTargetUntrusted(GetParam());

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    EXPECT_EQ(Log, QStringList({"Downloading yt-dlp ...",
                                "Can't download yt-dlp: " + Target() + " can be changed by other users."}));
    EXPECT_EQ(Server.RequestCount(), 0);
    ExpectOnlyTheEarlierCopy(Name, "2023.03.04");
}

INSTANTIATE_TEST_SUITE_P(Folders, YtDlpFetchUntrustedFolder,
                         testing::Values(test::UntrustedFolder::GroupWritable, test::UntrustedFolder::Link));

TEST_F(YtDlpFetchTest, AReadOnlyToolFolderInstallsNothing)
{
    PutEarlierCopy(Name, Old);
    Publish(Current, Keys->ReleaseFingerprint);
    test::ReadOnlyFolder readOnly(Target());
    if (readOnly.Used == test::ReadOnlyFolder::How::None)
        GTEST_SKIP() << "the folder cannot be made read-only here";

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    ASSERT_EQ(Log.size(), 2);
    EXPECT_TRUE(Log.last().startsWith("Can't download yt-dlp: " + Target() + " cannot be written: ")) << Log.last().toStdString();
    readOnly.Release();
    ExpectOnlyTheEarlierCopy(Name, "2023.03.04");
}

TEST_F(YtDlpFetchTest, AFullDiskInstallsNothing)
{
    test::SmallFileSystem small(Target(), 128 * 1024);
    if (!small.Mounted)
        GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    PutEarlierCopy(Name, Old);
    Publish(Current, Keys->ReleaseFingerprint);

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    EXPECT_EQ(Log.last(), "Can't download yt-dlp: yt-dlp cannot be written into " + Target() + ": No space left on device.");
    ExpectOnlyTheEarlierCopy(Name, "2023.03.04");
}

TEST_F(YtDlpFetchTest, CancelEndsAStalledTransferPromptlyAndLeavesNothing)
{
    PutEarlierCopy(Name, Old);
    Publish(Current, Keys->ReleaseFingerprint);
    Server.SetFault("/yt/yt-dlp", ServedFault::Stall);
    ToolFetchRequest request = Request();
    ToolFetchResult result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = FetchYtDlp(request, {}, Cancelled);
        done = true;
    });
    // Once the program is being downloaded, its half has been written into the folder.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (Server.RequestsFor("/yt/yt-dlp") == 0 && !done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    const bool downloading = Server.RequestsFor("/yt/yt-dlp") == 1 && !done;
    const QStringList during = Entries();

    Cancelled = true;
    const auto cancelledAt = std::chrono::steady_clock::now();
    worker.join();
    const auto took = std::chrono::steady_clock::now() - cancelledAt;

    ASSERT_TRUE(downloading);
    EXPECT_EQ(during.size(), 2) << during.join(' ').toStdString();
    EXPECT_EQ(result.Outcome, ToolFetchOutcome::Cancelled);
    // The stall limit is a minute: only the cancel can have ended it this soon.
    EXPECT_LT(took, 10s);
    ExpectOnlyTheEarlierCopy(Name, "2023.03.04");
}

}  // namespace
}  // namespace clipora
