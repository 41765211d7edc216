// The fetch of a current deno against a release server of the test's own, with zips made for the
// run: only the checked archive's one program is installed, an unchanged release is not fetched
// again, and every failure installs nothing and leaves an earlier copy working.
#include "tools/ToolFetch.h"

#include "support/TestMounts.h"
#include "support/ToolFetchFixture.h"
#include "support/MakeZip.h"
#include "net/TransferLine.h"

#include <QCryptographicHash>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace clipora {
namespace {

using namespace std::chrono_literals;
using test::MakeZip;
using test::ServedFault;

const QString DenoName = "deno";
const std::string ZipPath = "/deno/deno-x86_64-unknown-linux-gnu.zip";
const std::string SumPath = "/deno/deno-x86_64-unknown-linux-gnu.zip.sha256sum";
const QString DenoChecksumFailure = "The download of deno does not match its checksum; nothing was installed.";

QByteArray SumLine(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  deno-x86_64-unknown-linux-gnu.zip\n";
}

QByteArray FakeDeno(const QByteArray& version, int padding = 0)
{
    return test::FakeTool("deno " + version + " (stable, release, x86_64-unknown-linux-gnu)", "--help", padding);
}

const QByteArray CurrentDeno = FakeDeno("2.9.6", 200 * 1024);
const QByteArray OldDeno = FakeDeno("2.0.0");

class DenoFetchTest : public test::ToolFetchFixture {
protected:
    void Publish(const QByteArray& zip)
    {
        Zip = zip;
        Server.Put(ZipPath, zip);
        Server.Put(SumPath, SumLine(zip));
    }

    void PublishProgram(const QByteArray& program)
    {
        Publish(MakeZip({{"README.md", "# deno\n"}, {"deno", program}, {"deno.d/deno", "not this one"}}));
    }

    ToolFetchRequest Request() const
    {
        ToolFetchRequest request;
        request.Releases = Server.Folder("/deno/");
        request.TargetFolder = Target();
        return request;
    }

    ToolFetchResult Fetch(const ToolFetchRequest& request) { return FetchDeno(request, Events(), Cancelled); }
    ToolFetchResult Fetch() { return Fetch(Request()); }

    QByteArray Zip;
};

TEST_F(DenoFetchTest, OnlyTheProgramOfTheCheckedArchiveIsInstalledAndSaysItIsReady)
{
    PutEarlierCopy(DenoName, OldDeno);
    PublishProgram(CurrentDeno);

    const ToolFetchResult result = Fetch();

    EXPECT_EQ(result.Outcome, ToolFetchOutcome::Installed);
    EXPECT_EQ(result.Path, Target() + DenoName);
    EXPECT_EQ(result.Version, "2.9.6");
    const QString transfer = TransferLine(Zip.size(), static_cast<std::uint64_t>(Zip.size()));
    EXPECT_EQ(Log, QStringList({"Downloading deno ...", transfer, "deno 2.9.6 is ready."}));
    EXPECT_EQ(Entries(), QStringList({DenoName, "deno.sha256"}));
    EXPECT_EQ(test::ReadAll(Target() + DenoName), CurrentDeno);
    EXPECT_EQ(test::ModeOf(Target() + DenoName), 0755u);
    EXPECT_EQ(VersionOf(Target() + DenoName), "deno 2.9.6 (stable, release, x86_64-unknown-linux-gnu)");
}

TEST_F(DenoFetchTest, AnUnchangedReleaseIsNotFetchedAgainButANewOneIs)
{
    PublishProgram(CurrentDeno);
    ASSERT_EQ(Fetch().Outcome, ToolFetchOutcome::Installed);
    Log.clear();

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::UpToDate);
    EXPECT_EQ(Log, QStringList({"Downloading deno ...", "deno is up to date."}));
    EXPECT_EQ(Server.RequestsFor(ZipPath), 1);
    EXPECT_EQ(Server.RequestsFor(SumPath), 2);

    // Our copy changed behind our back: it is no longer the one the release gave.
    QFile changed(Target() + DenoName);
    ASSERT_TRUE(changed.open(QIODevice::Append));
    changed.write("# changed\n");
    changed.close();
    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Installed);
    EXPECT_EQ(test::ReadAll(Target() + DenoName), CurrentDeno);

    PublishProgram(FakeDeno("2.10.0"));
    Log.clear();
    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Installed);
    EXPECT_EQ(Log.last(), "deno 2.10.0 is ready.");
    EXPECT_EQ(Server.RequestsFor(ZipPath), 3);
}

// What a failure case may change after the current release was published.
struct DenoArrangement {
    test::ReleaseServer& Server;
    ToolFetchRequest& Request;
};

using DenoFailureCase = test::FetchFailureCase<DenoArrangement>;

const QString ZipFailure = "Can't download deno: deno-x86_64-unknown-linux-gnu.zip";

std::vector<DenoFailureCase> DenoFailures()
{
    std::vector<DenoFailureCase> cases = {
        {"ArchiveNotTheListedOne",
         [](DenoArrangement& a) { a.Server.Put(ZipPath, MakeZip({{"deno", FakeDeno("6.6.6")}})); },
         DenoChecksumFailure},
        {"ChecksumFileWithoutASum", [](DenoArrangement& a) { a.Server.Put(SumPath, "<html>moved</html>\n"); },
         "Can't download deno: deno-x86_64-unknown-linux-gnu.zip.sha256sum holds no checksum of "
         "deno-x86_64-unknown-linux-gnu.zip."},
        test::FileNotFound<DenoArrangement>("ChecksumFileNotFound", SumPath, ZipFailure + ".sha256sum"),
        test::FileNotFound<DenoArrangement>("ArchiveNotFound", ZipPath, ZipFailure),
        {"NoProgramInTheArchive",
         [](DenoArrangement& a) {
             const QByteArray zip = MakeZip({{"bin/deno", FakeDeno("2.9.6")}, {"deno", "", AE_IFDIR}});
             a.Server.Put(ZipPath, zip);
             a.Server.Put(SumPath, SumLine(zip));
         },
         "Can't download deno: deno-x86_64-unknown-linux-gnu.zip holds no deno."},
        {"NotAnArchive",
         [](DenoArrangement& a) {
             const QByteArray garbage(4096, 'g');
             a.Server.Put(ZipPath, garbage);
             a.Server.Put(SumPath, SumLine(garbage));
         },
         "Can't download deno: deno-x86_64-unknown-linux-gnu.zip cannot be unpacked: *"},
        {"ProgramLargerThanItsLimit", [](DenoArrangement& a) { a.Request.UnpackedLimit = 64 * 1024; },
         "Can't download deno: deno in deno-x86_64-unknown-linux-gnu.zip is larger than 65536 bytes."},
        {"NewCopyDoesNotRun",
         [](DenoArrangement& a) {
             const QByteArray zip = MakeZip({{"deno", test::FakeTool("deno 2.9.6", "--help", 0, 1)}});
             a.Server.Put(ZipPath, zip);
             a.Server.Put(SumPath, SumLine(zip));
         },
         "Can't download deno: the new deno does not run on this computer."},
        {"BodyWithoutEnd",
         [](DenoArrangement& a) {
             a.Server.SetFault(ZipPath, ServedFault::Endless);
             a.Request.DownloadLimit = 2 * 1024 * 1024;
         },
         "Can't download deno: deno-x86_64-unknown-linux-gnu.zip is larger than 2 MB."},
    };
    for (const DenoFailureCase& transfer : test::TransferFailures<DenoArrangement>(ZipPath, ZipFailure))
        cases.push_back(transfer);
    return cases;
}

class DenoFetchFailure : public DenoFetchTest, public testing::WithParamInterface<DenoFailureCase> {};

TEST_P(DenoFetchFailure, EndsWithOneLineAndInstallsNothing)
{
    ExpectEachFetchFails(DenoName, OldDeno, "deno 2.0.0 (stable, release, x86_64-unknown-linux-gnu)", GetParam().Line,
                         [this] {
                             PublishProgram(CurrentDeno);
                             ToolFetchRequest request = Request();
                             DenoArrangement arrangement{Server, request};
                             GetParam().Arrange(arrangement);
                             return Fetch(request);
                         });
}

INSTANTIATE_TEST_SUITE_P(Cases, DenoFetchFailure, testing::ValuesIn(DenoFailures()),
                         [](const testing::TestParamInfo<DenoFailureCase>& info) { return std::string(info.param.Name); });

// The parameter: whether the archive's address redirects to plain http elsewhere (0.0.0.0, which
// reaches the test's server too, where the release is published in full), or the mirror setting is
// such an address itself.
class DenoFetchPlainHttp : public DenoFetchTest, public testing::WithParamInterface<bool> {};

TEST_P(DenoFetchPlainHttp, IsRefusedBeforeConnectingAndInstallsNothing)
{
    const bool redirect = GetParam();
    PutEarlierCopy(DenoName, OldDeno);
    PublishProgram(CurrentDeno);
    const QString elsewhere = Server.Folder("/elsewhere/", "0.0.0.0");
    Server.Put("/elsewhere/deno-x86_64-unknown-linux-gnu.zip", Zip);
    Server.Put("/elsewhere/deno-x86_64-unknown-linux-gnu.zip.sha256sum", SumLine(Zip));
    ToolFetchRequest request = Request();
    QString line;
    if (redirect) {
        Server.PutRedirect(ZipPath, elsewhere + "deno-x86_64-unknown-linux-gnu.zip");
        line = "Can't download deno: deno-x86_64-unknown-linux-gnu.zip: Redirected to " + elsewhere +
               "deno-x86_64-unknown-linux-gnu.zip, which is not an https address.";
    } else {
        request.Releases = elsewhere;
        line = "Can't download deno: deno-x86_64-unknown-linux-gnu.zip.sha256sum: " + elsewhere +
               "deno-x86_64-unknown-linux-gnu.zip.sha256sum is not an https address.";
    }

    EXPECT_EQ(Fetch(request).Outcome, ToolFetchOutcome::Failed);

    ASSERT_GE(Log.size(), 2);
    EXPECT_EQ(Log.first(), "Downloading deno ...");
    EXPECT_EQ(Log.last(), line);
    EXPECT_EQ(Server.RequestsFor("/elsewhere/deno-x86_64-unknown-linux-gnu.zip") +
                  Server.RequestsFor("/elsewhere/deno-x86_64-unknown-linux-gnu.zip.sha256sum"),
              0);
    ExpectOnlyTheEarlierCopy(DenoName, "deno 2.0.0 (stable, release, x86_64-unknown-linux-gnu)");
}

INSTANTIATE_TEST_SUITE_P(Addresses, DenoFetchPlainHttp, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ArchiveRedirected" : "Mirror");
                         });

class DenoFetchUntrustedFolder : public DenoFetchTest, public testing::WithParamInterface<test::UntrustedFolder> {};

TEST_P(DenoFetchUntrustedFolder, FetchesNothingAndLeavesTheFolderAsItWas)
{
    PutEarlierCopy(DenoName, OldDeno);
    PublishProgram(CurrentDeno);
    MakeTargetUntrusted(GetParam());

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    ExpectTheUntrustedFolderRefused(DenoName, "deno 2.0.0 (stable, release, x86_64-unknown-linux-gnu)");
}

INSTANTIATE_TEST_SUITE_P(Folders, DenoFetchUntrustedFolder,
                         testing::Values(test::UntrustedFolder::GroupWritable, test::UntrustedFolder::Link));

TEST_F(DenoFetchTest, AReadOnlyToolFolderInstallsNothing)
{
    PutEarlierCopy(DenoName, OldDeno);
    PublishProgram(CurrentDeno);
    test::ReadOnlyFolder readOnly(Target());
    if (readOnly.Used == test::ReadOnlyFolder::How::None)
        GTEST_SKIP() << "the folder cannot be made read-only here";

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    ASSERT_EQ(Log.size(), 2);
    EXPECT_TRUE(Log.last().startsWith("Can't download deno: " + Target() + " cannot be written: ")) << Log.last().toStdString();
    readOnly.Release();
    ExpectOnlyTheEarlierCopy(DenoName, "deno 2.0.0 (stable, release, x86_64-unknown-linux-gnu)");
}

TEST_F(DenoFetchTest, AFullDiskInstallsNothing)
{
    // Room for the archive but not for the program unpacked beside it.
    test::SmallFileSystem small(Target(), 256 * 1024);
    if (!small.Mounted)
        GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    PutEarlierCopy(DenoName, OldDeno);
    PublishProgram(FakeDeno("2.9.6", 400 * 1024));

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    EXPECT_EQ(Log.last(), "Can't download deno: " + Target() + " cannot be written: No space left on device.");
    ExpectOnlyTheEarlierCopy(DenoName, "deno 2.0.0 (stable, release, x86_64-unknown-linux-gnu)");
}

TEST_F(DenoFetchTest, CancelEndsAStalledTransferPromptlyAndLeavesNothing)
{
    PutEarlierCopy(DenoName, OldDeno);
    PublishProgram(CurrentDeno);
    const ToolFetchRequest request = Request();

    const CancelledFetch fetch = CancelAStalledFetch(ZipPath, [&] { return FetchDeno(request, {}, Cancelled); });

    ASSERT_TRUE(fetch.Downloading);
    EXPECT_EQ(fetch.Result.Outcome, ToolFetchOutcome::Cancelled);
    EXPECT_LT(fetch.Took, 10s);
    ExpectOnlyTheEarlierCopy(DenoName, "deno 2.0.0 (stable, release, x86_64-unknown-linux-gnu)");
}

}  // namespace
}  // namespace clipora
