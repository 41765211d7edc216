// The fetch of a current deno against a release server of the test's own, with zips made for the
// run: only the checked archive's one program is installed, an unchanged release is not fetched
// again, and every failure installs nothing and leaves an earlier copy working.
#include "tools/ToolFetch.h"

#include "support/TestMounts.h"
#include "web/ToolFetchFixture.h"
#include "web/MakeZip.h"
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

const QString Name = "deno";
const std::string ZipPath = "/deno/deno-x86_64-unknown-linux-gnu.zip";
const std::string SumPath = "/deno/deno-x86_64-unknown-linux-gnu.zip.sha256sum";
const QString ChecksumFailure = "The download of deno does not match its checksum; nothing was installed.";

QByteArray SumLine(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  deno-x86_64-unknown-linux-gnu.zip\n";
}

QByteArray FakeDeno(const QByteArray& version, int padding = 0)
{
    return test::FakeTool("deno " + version + " (stable, release, x86_64-unknown-linux-gnu)", "--help", padding);
}

const QByteArray Current = FakeDeno("2.9.6", 200 * 1024);
const QByteArray Old = FakeDeno("2.0.0");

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
    PutEarlierCopy(Name, Old);
    PublishProgram(Current);

    const ToolFetchResult result = Fetch();

    EXPECT_EQ(result.Outcome, ToolFetchOutcome::Installed);
    EXPECT_EQ(result.Path, Target() + Name);
    EXPECT_EQ(result.Version, "2.9.6");
    const QString transfer = TransferLine(Zip.size(), static_cast<std::uint64_t>(Zip.size()));
    EXPECT_EQ(Log, QStringList({"Downloading deno ...", transfer, "deno 2.9.6 is ready."}));
    EXPECT_EQ(Entries(), QStringList({Name, "deno.sha256"}));
    EXPECT_EQ(Content(Target() + Name), Current);
    EXPECT_EQ(test::ModeOf(Target() + Name), 0755u);
    EXPECT_EQ(VersionOf(Target() + Name), "deno 2.9.6 (stable, release, x86_64-unknown-linux-gnu)");
}

TEST_F(DenoFetchTest, AnUnchangedReleaseIsNotFetchedAgainButANewOneIs)
{
    PublishProgram(Current);
    ASSERT_EQ(Fetch().Outcome, ToolFetchOutcome::Installed);
    Log.clear();

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::UpToDate);
    EXPECT_EQ(Log, QStringList({"Downloading deno ...", "deno is up to date."}));
    EXPECT_EQ(Server.RequestsFor(ZipPath), 1);
    EXPECT_EQ(Server.RequestsFor(SumPath), 2);

    // Our copy changed behind our back: it is no longer the one the release gave.
    QFile changed(Target() + Name);
    ASSERT_TRUE(changed.open(QIODevice::Append));
    changed.write("# changed\n");
    changed.close();
    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Installed);
    EXPECT_EQ(Content(Target() + Name), Current);

    PublishProgram(FakeDeno("2.10.0"));
    Log.clear();
    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Installed);
    EXPECT_EQ(Log.last(), "deno 2.10.0 is ready.");
    EXPECT_EQ(Server.RequestsFor(ZipPath), 3);
}

struct FailureCase {
    const char* Name;
    std::function<void(test::ReleaseServer& server, ToolFetchRequest& request)> Arrange;
    QString Line;   // the log's last line, or its start when it ends with "*"
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.Name;
}

class DenoFetchFailure : public DenoFetchTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(DenoFetchFailure, EndsWithOneLineAndInstallsNothing)
{
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier copy" : "into an empty folder");
        QFile::remove(Target() + Name);
        Earlier.clear();
        if (earlier)
            PutEarlierCopy(Name, Old);
        Log.clear();
        PublishProgram(Current);
        ToolFetchRequest request = Request();
        GetParam().Arrange(Server, request);

        EXPECT_EQ(Fetch(request).Outcome, ToolFetchOutcome::Failed);

        ASSERT_GE(Log.size(), 2);
        EXPECT_EQ(Log.first(), "Downloading deno ...");
        const QString& expected = GetParam().Line;
        if (expected.endsWith('*'))
            EXPECT_TRUE(Log.last().startsWith(expected.chopped(1))) << Log.last().toStdString();
        else
            EXPECT_EQ(Log.last(), expected);
        ExpectOnlyTheEarlierCopy(Name, "deno 2.0.0 (stable, release, x86_64-unknown-linux-gnu)");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DenoFetchFailure,
    testing::Values(
        FailureCase{"ArchiveNotTheListedOne",
                    [](test::ReleaseServer& server, ToolFetchRequest&) {
                        server.Put(ZipPath, MakeZip({{"deno", FakeDeno("6.6.6")}}));
                    },
                    ChecksumFailure},
        FailureCase{"ChecksumFileWithoutASum",
                    [](test::ReleaseServer& server, ToolFetchRequest&) { server.Put(SumPath, "<html>moved</html>\n"); },
                    "Can't download deno: deno-x86_64-unknown-linux-gnu.zip.sha256sum holds no checksum of "
                    "deno-x86_64-unknown-linux-gnu.zip."},
        FailureCase{"ChecksumFileNotFound",
                    [](test::ReleaseServer& server, ToolFetchRequest&) { server.SetFault(SumPath, ServedFault::NotFound); },
                    "Can't download deno: deno-x86_64-unknown-linux-gnu.zip.sha256sum: HTTP/1.1 404 Not Found."},
        FailureCase{"ArchiveNotFound",
                    [](test::ReleaseServer& server, ToolFetchRequest&) { server.SetFault(ZipPath, ServedFault::NotFound); },
                    "Can't download deno: deno-x86_64-unknown-linux-gnu.zip: HTTP/1.1 404 Not Found."},
        FailureCase{"NoProgramInTheArchive",
                    [](test::ReleaseServer& server, ToolFetchRequest&) {
                        const QByteArray zip = MakeZip({{"bin/deno", FakeDeno("2.9.6")}, {"deno", "", AE_IFDIR}});
                        server.Put(ZipPath, zip);
                        server.Put(SumPath, SumLine(zip));
                    },
                    "Can't download deno: deno-x86_64-unknown-linux-gnu.zip holds no deno."},
        FailureCase{"NotAnArchive",
                    [](test::ReleaseServer& server, ToolFetchRequest&) {
                        const QByteArray garbage(4096, 'g');
                        server.Put(ZipPath, garbage);
                        server.Put(SumPath, SumLine(garbage));
                    },
                    "Can't download deno: deno-x86_64-unknown-linux-gnu.zip cannot be unpacked: *"},
        FailureCase{"ProgramLargerThanItsLimit",
                    [](test::ReleaseServer&, ToolFetchRequest& request) { request.UnpackedLimit = 64 * 1024; },
                    "Can't download deno: deno in deno-x86_64-unknown-linux-gnu.zip is larger than 65536 bytes."},
        FailureCase{"NewCopyDoesNotRun",
                    [](test::ReleaseServer& server, ToolFetchRequest&) {
                        const QByteArray zip = MakeZip({{"deno", test::FakeTool("deno 2.9.6", "--help", 0, 1)}});
                        server.Put(ZipPath, zip);
                        server.Put(SumPath, SumLine(zip));
                    },
                    "Can't download deno: the new deno does not run on this computer."},
        FailureCase{"TransferCut",
                    [](test::ReleaseServer& server, ToolFetchRequest&) { server.SetFault(ZipPath, ServedFault::Cut); },
                    "Can't download deno: deno-x86_64-unknown-linux-gnu.zip: *"},
        FailureCase{"TransferStalled",
                    [](test::ReleaseServer& server, ToolFetchRequest& request) {
                        server.SetFault(ZipPath, ServedFault::Stall);
                        request.StallTimeout = 1s;
                    },
                    "Can't download deno: deno-x86_64-unknown-linux-gnu.zip: No data received for 1000 ms."},
        FailureCase{"BodyWithoutEnd",
                    [](test::ReleaseServer& server, ToolFetchRequest& request) {
                        server.SetFault(ZipPath, ServedFault::Endless);
                        request.DownloadLimit = 2 * 1024 * 1024;
                    },
                    "Can't download deno: deno-x86_64-unknown-linux-gnu.zip is larger than 2 MB."},
        FailureCase{"HugeBodyAnnounced",
                    [](test::ReleaseServer& server, ToolFetchRequest&) {
                        server.SetFault(ZipPath, ServedFault::HugeAnnounced);
                    },
                    "Can't download deno: deno-x86_64-unknown-linux-gnu.zip is larger than 200 MB."}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

// The parameter: whether the archive's address redirects to plain http elsewhere (0.0.0.0, which
// reaches the test's server too, where the release is published in full), or the mirror setting is
// such an address itself.
class DenoFetchPlainHttp : public DenoFetchTest, public testing::WithParamInterface<bool> {};

TEST_P(DenoFetchPlainHttp, IsRefusedBeforeConnectingAndInstallsNothing)
{
    const bool redirect = GetParam();
    PutEarlierCopy(Name, Old);
    PublishProgram(Current);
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
    ExpectOnlyTheEarlierCopy(Name, "deno 2.0.0 (stable, release, x86_64-unknown-linux-gnu)");
}

INSTANTIATE_TEST_SUITE_P(Addresses, DenoFetchPlainHttp, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ArchiveRedirected" : "Mirror");
                         });

class DenoFetchUntrustedFolder : public DenoFetchTest, public testing::WithParamInterface<test::UntrustedFolder> {};

TEST_P(DenoFetchUntrustedFolder, FetchesNothingAndLeavesTheFolderAsItWas)
{
    PutEarlierCopy(Name, Old);
    PublishProgram(Current);
    MakeTargetUntrusted(GetParam());

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    EXPECT_EQ(Log, QStringList({"Downloading deno ...",
                                "Can't download deno: " + Target() + " can be changed by other users."}));
    EXPECT_EQ(Server.RequestCount(), 0);
    ExpectOnlyTheEarlierCopy(Name, "deno 2.0.0 (stable, release, x86_64-unknown-linux-gnu)");
}

INSTANTIATE_TEST_SUITE_P(Folders, DenoFetchUntrustedFolder,
                         testing::Values(test::UntrustedFolder::GroupWritable, test::UntrustedFolder::Link));

TEST_F(DenoFetchTest, AReadOnlyToolFolderInstallsNothing)
{
    PutEarlierCopy(Name, Old);
    PublishProgram(Current);
    test::ReadOnlyFolder readOnly(Target());
    if (readOnly.Used == test::ReadOnlyFolder::How::None)
        GTEST_SKIP() << "the folder cannot be made read-only here";

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    ASSERT_EQ(Log.size(), 2);
    EXPECT_TRUE(Log.last().startsWith("Can't download deno: " + Target() + " cannot be written: ")) << Log.last().toStdString();
    readOnly.Release();
    ExpectOnlyTheEarlierCopy(Name, "deno 2.0.0 (stable, release, x86_64-unknown-linux-gnu)");
}

TEST_F(DenoFetchTest, AFullDiskInstallsNothing)
{
    // Room for the archive but not for the program unpacked beside it.
    test::SmallFileSystem small(Target(), 256 * 1024);
    if (!small.Mounted)
        GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    PutEarlierCopy(Name, Old);
    PublishProgram(FakeDeno("2.9.6", 400 * 1024));

    EXPECT_EQ(Fetch().Outcome, ToolFetchOutcome::Failed);

    EXPECT_EQ(Log.last(), "Can't download deno: " + Target() + " cannot be written: No space left on device.");
    ExpectOnlyTheEarlierCopy(Name, "deno 2.0.0 (stable, release, x86_64-unknown-linux-gnu)");
}

TEST_F(DenoFetchTest, CancelEndsAStalledTransferPromptlyAndLeavesNothing)
{
    PutEarlierCopy(Name, Old);
    PublishProgram(Current);
    Server.SetFault(ZipPath, ServedFault::Stall);
    const ToolFetchRequest request = Request();
    ToolFetchResult result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = FetchDeno(request, {}, Cancelled);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (Server.RequestsFor(ZipPath) == 0 && !done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    const bool downloading = Server.RequestsFor(ZipPath) == 1 && !done;

    Cancelled = true;
    const auto cancelledAt = std::chrono::steady_clock::now();
    worker.join();
    const auto took = std::chrono::steady_clock::now() - cancelledAt;

    ASSERT_TRUE(downloading);
    EXPECT_EQ(result.Outcome, ToolFetchOutcome::Cancelled);
    EXPECT_LT(took, 10s);
    ExpectOnlyTheEarlierCopy(Name, "deno 2.0.0 (stable, release, x86_64-unknown-linux-gnu)");
}

}  // namespace
}  // namespace clipora
