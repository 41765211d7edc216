// The fetch of a current deno. deno publishes no signature, only a checksum beside each archive,
// so the archive is as trustworthy as the connection it came over; nothing of it is unpacked
// before its checksum matched, and only its one program is taken out.
#include "tools/ToolFetch.h"

#include "tools/AtomicFile.h"
#include "tools/Checksums.h"
#include "tools/FetchSteps.h"
#include "ytdlp/ToolVersions.h"
#include "tools/ZipMember.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace clipora {

namespace {

const QString Tool = QStringLiteral("deno");
const QString ProgramName = QStringLiteral("deno");
// "<archive's SHA-256> <program's SHA-256>" of the copy we installed.
const QString RecordName = QStringLiteral("deno.sha256");

const QString ChecksumFailure = QStringLiteral("The download of deno does not match its checksum; nothing was installed.");

QByteArray Record(const QByteArray& archiveSum, const QByteArray& programSum)
{
    return archiveSum + " " + programSum + "\n";
}

// Whether our deno is the one unpacked from the archive with `archiveSum`, unchanged since.
bool IsInstalledFrom(const QString& folder, const QByteArray& archiveSum)
{
    QFile record(folder + RecordName);
    if (!record.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> sums = record.read(1024).trimmed().split(' ');
    return sums.size() == 2 && sums.at(0) == archiveSum && FileSha256(folder + ProgramName) == sums.at(1);
}

// The record is a help, not a part of the install: without it the next refresh fetches again.
void WriteRecord(const QString& folder, const QByteArray& archiveSum, const QString& program)
{
    const std::optional<QByteArray> programSum = FileSha256(program);
    AtomicFile record(folder, RecordName);
    if (!programSum || !record.IsOpen())
        return;
    const QByteArray text = Record(archiveSum, *programSum);
    if (::write(record.Descriptor(), text.constData(), static_cast<std::size_t>(text.size())) == text.size() &&
        record.Finish(0644))
        record.InstallAs(folder + RecordName);
}

QString Unpacked(const ZipMemberResult& result, const ToolFetchRequest& request)
{
    switch (result.End) {
    case ZipMemberEnd::Written:
        return QString();
    case ZipMemberEnd::Missing:
        return QStringLiteral("%1 holds no %2").arg(DenoArchiveName, ProgramName);
    case ZipMemberEnd::TooLarge:
        return QStringLiteral("%1 in %2 is larger than %3").arg(ProgramName, DenoArchiveName, SizeText(request.UnpackedLimit));
    case ZipMemberEnd::Damaged:
        return QStringLiteral("%1 cannot be unpacked: %2").arg(DenoArchiveName, result.Detail);
    case ZipMemberEnd::WriteFailed:
        return QStringLiteral("%1 cannot be written: %2").arg(request.TargetFolder, result.Detail);
    }
    return QString();
}

ToolFetchResult FetchSteps(ToolFetchRun& run)
{
    const ToolFetchRequest& request = run.Request();
    const QString target = request.TargetFolder + ProgramName;
    const QString sumName = DenoArchiveName + ".sha256sum";
    const std::optional<QByteArray> expected = ChecksumFor(run.GetSmall(sumName), DenoArchiveName);
    if (!expected)
        run.Fail(QStringLiteral("%1 holds no checksum of %2").arg(sumName, DenoArchiveName));

    if (IsInstalledFrom(request.TargetFolder, *expected)) {
        MarkChecked(target);
        run.Log(QStringLiteral("deno is up to date."));
        return {ToolFetchOutcome::UpToDate, target, QString()};
    }

    run.MakeTargetFolder();
    // The archive waits beside the program it holds, where the room for both is counted.
    AtomicFile archive(request.TargetFolder, DenoArchiveName);
    if (!archive.IsOpen())
        run.Fail(QStringLiteral("%1 cannot be written: %2").arg(request.TargetFolder, archive.Error()));
    if (run.GetToFile(DenoArchiveName, archive.Descriptor()) != *expected)
        throw ToolFetchFailure{ChecksumFailure};
    // The archive stays open: it is unpacked from the descriptor the checked bytes went into, and
    // goes when the fetch ends, so it needs neither a sync nor a close of its own.

    AtomicFile program(request.TargetFolder, ProgramName);
    if (!program.IsOpen())
        run.Fail(QStringLiteral("%1 cannot be written: %2").arg(request.TargetFolder, program.Error()));
    const QString unpackFailure = Unpacked(ExtractZipMember(archive.Descriptor(), ProgramName, program.Descriptor(),
                                                            request.UnpackedLimit, run.Idle()),
                                           request);
    if (!unpackFailure.isEmpty())
        run.Fail(unpackFailure);
    if (!program.Finish(0755))
        run.Fail(QStringLiteral("%1 cannot be written: %2").arg(request.TargetFolder, program.Error()));

    // Only a copy that runs replaces the one there was.
    const QString version = DenoVersionOf(run.VersionOutput(program.TemporaryPath()));
    if (version.isEmpty())
        run.Fail(QStringLiteral("the new deno does not tell its version"));
    run.CheckCancelled();
    if (!program.InstallAs(target))
        run.Fail(QStringLiteral("%1 cannot be replaced: %2").arg(target, program.Error()));
    WriteRecord(request.TargetFolder, *expected, target);
    run.Log(QStringLiteral("deno %1 is ready.").arg(version));
    return {ToolFetchOutcome::Installed, target, version};
}

}  // namespace

ToolFetchRequest DenoFetchRequest(const QString& ownToolFolder, const std::optional<QString>& denoReleases)
{
    ToolFetchRequest request;
    request.Releases = denoReleases.value_or(DefaultDenoReleases);
    request.TargetFolder = ownToolFolder;
    return request;
}

ToolFetchResult FetchDeno(const ToolFetchRequest& request, const ToolFetchEvents& events,
                          const std::atomic<bool>& cancelled)
{
    if (events.Append)
        events.Append(QStringLiteral("Downloading deno ..."));
    return RunToolFetch(Tool, request, events, cancelled, FetchSteps);
}

}  // namespace clipora
