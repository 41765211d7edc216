// The fetch of a current yt-dlp against a release server of the test's own, signed with a test key
// made for the run: what is logged and installed when all is well, and that every way a release or
// its download can go wrong installs nothing and leaves an earlier copy working.
#include "tools/ToolFetch.h"

#include "support/SigningKeys.h"
#include "support/TestMounts.h"
#include "tools/Checksums.h"
#include "support/ToolFetchFixture.h"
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

const QString YtDlpName = "yt-dlp";
const QString SignatureFailure = "The download of yt-dlp failed its signature check; nothing was installed.";
const QString YtDlpChecksumFailure = "The download of yt-dlp does not match its checksum; nothing was installed.";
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

const QByteArray CurrentYtDlp = test::FakeTool("2026.12.01", "--js-runtimes", 300 * 1024);
const QByteArray OldYtDlp = test::FakeTool("2023.03.04", "--no-such-option");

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
    PutEarlierCopy(YtDlpName, OldYtDlp);
    Publish(CurrentYtDlp, Keys->ReleaseFingerprint);

    const ToolFetchResult result = Fetch();

    EXPECT_EQ(result.Outcome, ToolFetchOutcome::Installed);
    EXPECT_EQ(result.Path, Target() + YtDlpName);
    EXPECT_EQ(result.Version, "2026.12.01");
    const QString transfer = TransferLine(CurrentYtDlp.size(), static_cast<std::uint64_t>(CurrentYtDlp.size()));
    EXPECT_EQ(Log, QStringList({"Downloading yt-dlp ...", transfer, "yt-dlp 2026.12.01 is ready."}));
    EXPECT_EQ(Entries(), QStringList{YtDlpName});
    EXPECT_EQ(test::ReadAll(Target() + YtDlpName), CurrentYtDlp);
    EXPECT_EQ(test::ModeOf(Target() + YtDlpName), 0755u);
    EXPECT_EQ(VersionOf(Target() + YtDlpName), "2026.12.01");
}

TEST_F(YtDlpFetchTest, TheToolFolderIsMadePrivateWhenMissing)
{
    ASSERT_TRUE(QDir(Root.path() + "/data").removeRecursively());
    Publish(CurrentYtDlp, Keys->ReleaseFingerprint);

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Installed) << Log.join('\n').toStdString();

    EXPECT_EQ(VersionOf(Target() + YtDlpName), "2026.12.01");
    EXPECT_EQ(test::ModeOf(Root.path() + "/data"), 0700u);
    EXPECT_EQ(test::ModeOf(Target()), 0700u);
}

TEST_F(YtDlpFetchTest, AnUnchangedReleaseDownloadsOnlyTheChecksumsAndRenewsTheCheckTime)
{
    Publish(CurrentYtDlp, Keys->ReleaseFingerprint);
    ASSERT_EQ(Fetch().Outcome, ToolFetchOutcome::Installed);
    // As if installed long ago.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Target() + YtDlpName).constData(), old, 0), 0);
    Log.clear();

    const ToolFetchResult result = Fetch();

    EXPECT_EQ(result.Outcome, ToolFetchOutcome::UpToDate);
    EXPECT_EQ(result.Path, Target() + YtDlpName);
    EXPECT_EQ(Log, QStringList({"Downloading yt-dlp ...", "yt-dlp is up to date."}));
    EXPECT_EQ(Server.RequestsFor("/yt/yt-dlp"), 1);
    EXPECT_EQ(Server.RequestsFor("/yt/SHA2-256SUMS"), 2);
    EXPECT_EQ(Server.RequestsFor("/yt/SHA2-256SUMS.sig"), 2);
    EXPECT_EQ(Server.RequestCount(), 5);
    const std::optional<QDateTime> checked = LastChecked(Target() + YtDlpName);
    ASSERT_TRUE(checked.has_value());
    EXPECT_LT(checked->secsTo(QDateTime::currentDateTime()), 600);
}

// What a failure case may change after the current release was published.
struct YtDlpArrangement {
    test::ReleaseServer& Server;
    ToolFetchRequest& Request;
    const test::SigningKeys& Keys;
    QByteArray Sums;
    std::function<void(const QByteArray& program, const QString& signer)> Publish;
};

using YtDlpFailureCase = test::FetchFailureCase<YtDlpArrangement>;

const QString ProgramFailure = "Can't download yt-dlp: yt-dlp";

std::vector<YtDlpFailureCase> YtDlpFailures()
{
    std::vector<YtDlpFailureCase> cases = {
        {"ListChangedAfterSigning",
         [](YtDlpArrangement& a) {
             a.Server.Put("/yt/SHA2-256SUMS", a.Sums + Sha256Hex("more") + "  yt-dlp_linux\n");
         },
         SignatureFailure},
        {"SignatureDamaged",
         [](YtDlpArrangement& a) {
             a.Server.Put("/yt/SHA2-256SUMS.sig", "-----BEGIN PGP SIGNATURE-----\nnonsense\n");
         },
         SignatureFailure},
        {"SignedByAnotherKey", [](YtDlpArrangement& a) { a.Publish(CurrentYtDlp, a.Keys.OtherFingerprint); },
         SignatureFailure},
        // gpgv itself is content with a keyring that holds the signer: only the expected key counts.
        {"AnotherKeyAddedToTheKeyring",
         [](YtDlpArrangement& a) {
             a.Publish(CurrentYtDlp, a.Keys.OtherFingerprint);
             a.Request.Keyring = a.Keys.BothKeyring();
         },
         SignatureFailure},
        {"ProgramNotTheListedOne",
         [](YtDlpArrangement& a) {
             a.Server.Put("/yt/yt-dlp", test::FakeTool("2026.12.01", "--js-runtimes", 100));
         },
         YtDlpChecksumFailure},
        {"ListWithoutTheProgram",
         [](YtDlpArrangement& a) {
             const QByteArray sums = Sha256Hex("x") + "  yt-dlp.exe\n";
             a.Server.Put("/yt/SHA2-256SUMS", sums);
             a.Server.Put("/yt/SHA2-256SUMS.sig", a.Keys.Sign(sums, a.Keys.ReleaseFingerprint));
         },
         "Can't download yt-dlp: SHA2-256SUMS lists no yt-dlp."},
        test::FileNotFound<YtDlpArrangement>("ProgramNotFound", "/yt/yt-dlp", ProgramFailure),
        test::FileNotFound<YtDlpArrangement>("SignatureNotFound", "/yt/SHA2-256SUMS.sig",
                                             "Can't download yt-dlp: SHA2-256SUMS.sig"),
        {"BodyWithoutEnd",
         [](YtDlpArrangement& a) {
             a.Server.SetFault("/yt/yt-dlp", ServedFault::Endless);
             a.Request.DownloadLimit = 1024 * 1024 + 1;
         },
         "Can't download yt-dlp: yt-dlp is larger than 1048577 bytes."},
        {"NoGpgv", [](YtDlpArrangement& a) { a.Request.Gpgv = "/nonexistent/gpgv"; },
         "Can't download yt-dlp: /nonexistent/gpgv, which checks its signature, cannot be started."},
        {"NoKeyring", [](YtDlpArrangement& a) { a.Request.Keyring = "/nonexistent/keyring.gpg"; },
         "Can't download yt-dlp: the release key /nonexistent/keyring.gpg is missing."},
        {"NewCopyDoesNotRun",
         [](YtDlpArrangement& a) {
             a.Publish(test::FakeTool("2026.12.01", "--js-runtimes", 0, 3), a.Keys.ReleaseFingerprint);
         },
         "Can't download yt-dlp: the new yt-dlp does not run on this computer."},
        {"NoServer", [](YtDlpArrangement& a) { a.Request.Releases = "http://127.0.0.1:1/yt/"; },
         "Can't download yt-dlp: SHA2-256SUMS: *"},
    };
    for (const YtDlpFailureCase& transfer : test::TransferFailures<YtDlpArrangement>("/yt/yt-dlp", ProgramFailure))
        cases.push_back(transfer);
    return cases;
}

class YtDlpFetchFailure : public YtDlpFetchTest, public testing::WithParamInterface<YtDlpFailureCase> {};

TEST_P(YtDlpFetchFailure, EndsWithOneLineAndInstallsNothing)
{
    ExpectEachFetchFails(YtDlpName, OldYtDlp, "2023.03.04", GetParam().Line, [this] {
        Publish(CurrentYtDlp, Keys->ReleaseFingerprint);
        ToolFetchRequest request = Request();
        YtDlpArrangement arrangement{Server, request, *Keys, Sums,
                                     [this](const QByteArray& program, const QString& signer) { Publish(program, signer); }};
        GetParam().Arrange(arrangement);
        return Fetch(request);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, YtDlpFetchFailure, testing::ValuesIn(YtDlpFailures()),
                         [](const testing::TestParamInfo<YtDlpFailureCase>& info) { return std::string(info.param.Name); });

TEST_F(YtDlpFetchTest, AnOlderSignedReleaseIsRefusedAndTheNewerCopyKept)
{
    PutEarlierCopy(YtDlpName, CurrentYtDlp);
    Publish(OldYtDlp, Keys->ReleaseFingerprint);

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    const QString transfer = TransferLine(OldYtDlp.size(), static_cast<std::uint64_t>(OldYtDlp.size()));
    EXPECT_EQ(Log, QStringList({"Downloading yt-dlp ...", transfer, OlderRefused}));
    ExpectOnlyTheEarlierCopy(YtDlpName, "2026.12.01");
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
    PutEarlierCopy(YtDlpName, OldYtDlp);
    Publish(CurrentYtDlp, Keys->ReleaseFingerprint);
    Server.Put("/elsewhere/SHA2-256SUMS", Sums);
    Server.Put("/elsewhere/SHA2-256SUMS.sig", Keys->Sign(Sums, Keys->ReleaseFingerprint));
    Server.Put("/elsewhere/yt-dlp", CurrentYtDlp);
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
    ExpectOnlyTheEarlierCopy(YtDlpName, "2023.03.04");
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
    PutEarlierCopy(YtDlpName, OldYtDlp);
    Publish(CurrentYtDlp, Keys->ReleaseFingerprint);
    MakeTargetUntrusted(GetParam());

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    ExpectTheUntrustedFolderRefused(YtDlpName, "2023.03.04");
}

INSTANTIATE_TEST_SUITE_P(Folders, YtDlpFetchUntrustedFolder,
                         testing::Values(test::UntrustedFolder::GroupWritable, test::UntrustedFolder::Link));

TEST_F(YtDlpFetchTest, AReadOnlyToolFolderInstallsNothing)
{
    PutEarlierCopy(YtDlpName, OldYtDlp);
    Publish(CurrentYtDlp, Keys->ReleaseFingerprint);
    test::ReadOnlyFolder readOnly(Target());
    if (readOnly.Used == test::ReadOnlyFolder::How::None)
        GTEST_SKIP() << "the folder cannot be made read-only here";

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    ASSERT_EQ(Log.size(), 2);
    EXPECT_TRUE(Log.last().startsWith("Can't download yt-dlp: " + Target() + " cannot be written: ")) << Log.last().toStdString();
    readOnly.Release();
    ExpectOnlyTheEarlierCopy(YtDlpName, "2023.03.04");
}

TEST_F(YtDlpFetchTest, AFullDiskInstallsNothing)
{
    test::SmallFileSystem small(Target(), 128 * 1024);
    if (!small.Mounted)
        GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    PutEarlierCopy(YtDlpName, OldYtDlp);
    Publish(CurrentYtDlp, Keys->ReleaseFingerprint);

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    EXPECT_EQ(Log.last(), "Can't download yt-dlp: yt-dlp cannot be written into " + Target() + ": No space left on device.");
    ExpectOnlyTheEarlierCopy(YtDlpName, "2023.03.04");
}

TEST_F(YtDlpFetchTest, CancelEndsAStalledTransferPromptlyAndLeavesNothing)
{
    PutEarlierCopy(YtDlpName, OldYtDlp);
    Publish(CurrentYtDlp, Keys->ReleaseFingerprint);
    const ToolFetchRequest request = Request();

    const CancelledFetch fetch = CancelAStalledFetch("/yt/yt-dlp", [&] { return FetchYtDlp(request, {}, Cancelled); });

    ASSERT_TRUE(fetch.Downloading);
    // Once the program is being downloaded, its half has been written into the folder.
    EXPECT_EQ(fetch.During.size(), 2) << fetch.During.join(' ').toStdString();
    EXPECT_EQ(fetch.Result.Outcome, ToolFetchOutcome::Cancelled);
    // The stall limit is a minute: only the cancel can have ended it this soon.
    EXPECT_LT(fetch.Took, 10s);
    ExpectOnlyTheEarlierCopy(YtDlpName, "2023.03.04");
}

}  // namespace
}  // namespace clipora
