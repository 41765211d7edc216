// The fetch of a current yt-dlp: nothing of the download is run or put in place before the
// checksum list has been verified against yt-dlp's release key and the program against that list.
#include "tools/ToolFetch.h"

#include "tools/AtomicFile.h"
#include "tools/Checksums.h"
#include "tools/FetchSteps.h"
#include "ytdlp/ToolVersions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace clipora {

namespace {

const QString Tool = QStringLiteral("yt-dlp");
const QString SumsName = QStringLiteral("SHA2-256SUMS");
const QString SignatureName = QStringLiteral("SHA2-256SUMS.sig");
// The platform-independent release: a zip of Python modules that runs on the system's python3.
const QString ProgramName = QStringLiteral("yt-dlp");

const QString SignatureFailure =
    QStringLiteral("The download of yt-dlp failed its signature check; nothing was installed.");
const QString ChecksumFailure = QStringLiteral("The download of yt-dlp does not match its checksum; nothing was installed.");
// A release signed long ago is still validly signed: one served in place of the current release
// would bring back what later releases fixed.
const QString OlderFailure = QStringLiteral("The yt-dlp offered is older than the one Clipora has; nothing was installed.");

// The flush is part of the result because QFile buffers: without it a full disk could go unnoticed
// and gpgv would read a cut-off file.
bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The SHA-256 the verified list gives for the program.
QByteArray VerifiedChecksum(ToolFetchRun& run)
{
    // The list stays in memory: the bytes written out for gpgv are the same ones ChecksumFor
    // searches afterwards, so no second download comes between the check and the use.
    const QByteArray sums = run.GetSmall(SumsName);
    const QByteArray signature = run.GetSmall(SignatureName);
    run.CheckCancelled();

    // Removes itself with its contents when the function is left, by an exception too. The home
    // folder is kept apart from the two files so that gpgv finds it empty.
    QTemporaryDir check;
    const QString home = check.path() + "/home";
    const QString sumsFile = check.path() + "/" + SumsName;
    const QString signatureFile = check.path() + "/" + SignatureName;
    if (!check.isValid() || !QDir().mkdir(home) || !QFile::setPermissions(home, QFileDevice::ReadOwner |
                                                                                     QFileDevice::WriteOwner |
                                                                                     QFileDevice::ExeOwner) ||
        !WriteWhole(sumsFile, sums) || !WriteWhole(signatureFile, signature))
        run.Fail(QStringLiteral("the temporary folder cannot be written"));

    const ToolFetchRequest& request = run.Request();
    const SignatureCheck verdict = CheckSignature(request.Gpgv, request.Keyring, request.Fingerprint, signatureFile,
                                                  sumsFile, home, request.ToolTimeLimit, run.Idle());
    // NotRun carries a reason worth logging, such as a missing keyring, while every other verdict
    // but Good gets the one fixed line.
    if (verdict.Verdict == SignatureVerdict::NotRun)
        run.Fail(verdict.Reason);
    if (verdict.Verdict != SignatureVerdict::Good)
        throw ToolFetchFailure{SignatureFailure};

    const std::optional<QByteArray> listed = ChecksumFor(sums, ProgramName);
    if (!listed)
        run.Fail(QStringLiteral("%1 lists no %2").arg(SumsName, ProgramName));
    // The dereference relies on Fail leaving the function when `listed` is empty.
    return *listed;
}

// Handed to RunToolFetch as the work to do. Until InstallAs the download stands under a temporary
// path, so a failure at any earlier step leaves the copy at `target` as it was.
ToolFetchResult FetchSteps(ToolFetchRun& run)
{
    const ToolFetchRequest& request = run.Request();
    const QString target = request.TargetFolder + ProgramName;
    const QByteArray expected = VerifiedChecksum(run);

    // Hashing the installed file itself needs no stored record, and doing it before the download
    // means an unchanged release costs only the two small files.
    if (FileSha256(target) == expected) {
        // Renews the time LastChecked reads; otherwise a copy past its seven days would stay due
        // for every later job.
        MarkChecked(target);
        run.Log(QStringLiteral("yt-dlp is up to date."));
        return {ToolFetchOutcome::UpToDate, target, QString()};
    }

    run.MakeTargetFolder();
    AtomicFile file(request.TargetFolder, ProgramName);
    if (!file.IsOpen())
        run.Fail(QStringLiteral("%1 cannot be written: %2").arg(request.TargetFolder, file.Error()));
    const QByteArray received = run.GetToFile(ProgramName, file.Descriptor());
    if (received != expected)
        throw ToolFetchFailure{ChecksumFailure};
    // The file becomes executable only after its checksum matched, and has to be so before
    // VersionOutput runs it from its temporary path.
    if (!file.Finish(0755))
        run.Fail(QStringLiteral("%1 cannot be written: %2").arg(request.TargetFolder, file.Error()));

    // Only a copy that runs replaces the one there was.
    const QString version = FirstLineOf(run.VersionOutput(file.TemporaryPath()));
    if (version.isEmpty())
        run.Fail(QStringLiteral("the new yt-dlp does not tell its version"));
    // Compares what both copies say of themselves, so it belongs after the new one has run and
    // before InstallAs replaces the old one.
    if (IsOlderYtDlp(version, run.ReplacedVersionOutput(target)))
        throw ToolFetchFailure{OlderFailure};
    // The last point at which cancelling still keeps the earlier copy.
    run.CheckCancelled();
    if (!file.InstallAs(target))
        run.Fail(QStringLiteral("%1 cannot be replaced: %2").arg(target, file.Error()));
    run.Log(QStringLiteral("yt-dlp %1 is ready.").arg(version));
    return {ToolFetchOutcome::Installed, target, version};
}

}  // namespace

// A mirror changes only where the files come from: keyring and fingerprint stay the same, so its
// checksum list must carry the same signature.
ToolFetchRequest YtDlpFetchRequest(const QString& appFolder, const QString& ownToolFolder,
                                   const std::optional<QString>& releases)
{
    ToolFetchRequest request;
    request.Releases = releases.value_or(DefaultYtDlpReleases);
    request.TargetFolder = ownToolFolder;
    request.Keyring = ReleaseKeyringPath(appFolder);
    return request;
}

ToolFetchResult FetchYtDlp(const ToolFetchRequest& request, const ToolFetchEvents& events,
                           const std::atomic<bool>& cancelled)
{
    if (events.Append)
        events.Append(QStringLiteral("Downloading yt-dlp ..."));
    return RunToolFetch(Tool, request, events, cancelled, FetchSteps);
}

}  // namespace clipora
