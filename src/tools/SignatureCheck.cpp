#include "tools/SignatureCheck.h"

#include "process/CapturedRun.h"

#include <QFileInfo>
#include <QList>

namespace clipora {

namespace {

QByteArray Normalised(const QString& fingerprint)
{
    return fingerprint.toLatin1().toUpper().replace(' ', QByteArray());
}

}  // namespace

QString ReleaseKeyringPath(const QString& appFolder)
{
    return appFolder + ReleaseKeyringName;
}

bool StatusShowsValidSignature(const QByteArray& statusLines, const QString& fingerprint)
{
    const QByteArray expected = Normalised(fingerprint);
    if (expected.size() != 40)
        return false;
    for (const QByteArray& line : statusLines.split('\n')) {
        // [GNUPG:] VALIDSIG <signing key> <date> <time stamp> <expiry> <version> <reserved>
        //          <public key algorithm> <hash algorithm> <class> <primary key>
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() < 3 || fields.at(0) != "[GNUPG:]" || fields.at(1) != "VALIDSIG")
            continue;
        // A subkey signs in its primary key's name, which is the last field.
        const QByteArray primary = fields.size() >= 12 ? fields.at(11) : fields.at(2);
        if (primary.toUpper() == expected)
            return true;
    }
    return false;
}

SignatureCheck CheckSignature(const QString& gpgv, const QString& keyring, const QString& fingerprint,
                              const QString& signatureFile, const QString& dataFile, const QString& homeFolder,
                              std::chrono::milliseconds timeLimit, const std::function<void()>& idle)
{
    SignatureCheck check;
    if (!QFileInfo(keyring).isFile()) {
        check.Reason = QStringLiteral("the release key %1 is missing").arg(keyring);
        return check;
    }
    // gpgv reads no other keyring than the one named, and nothing of the user's own.
    const CapturedRun run = RunCaptured({gpgv, QStringLiteral("--homedir"), homeFolder, QStringLiteral("--status-fd"),
                                         QStringLiteral("1"), QStringLiteral("--keyring"),
                                         // A name without a "/" would be looked for in the home folder.
                                         QFileInfo(keyring).absoluteFilePath(), QStringLiteral("--"),
                                         signatureFile, dataFile},
                                        timeLimit, idle);
    switch (run.Run.End) {
    case HelperToolEnd::NotStarted:
        check.Reason = QStringLiteral("%1, which checks its signature, cannot be started").arg(gpgv);
        return check;
    case HelperToolEnd::TimedOut:
    case HelperToolEnd::Stalled:
        check.Reason = QStringLiteral("%1, which checks its signature, did not answer in time").arg(gpgv);
        return check;
    case HelperToolEnd::Exited:
        break;
    }
    check.Verdict = run.Run.ExitCode == 0 && StatusShowsValidSignature(run.Stdout, fingerprint) ? SignatureVerdict::Good
                                                                                                 : SignatureVerdict::Bad;
    return check;
}

}  // namespace clipora
