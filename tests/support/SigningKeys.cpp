/*
 * Makes two signing keys by running gpg in a temporary home, then exports them into the two
 * keyrings. The constructor does all of this in order, and the first step that fails fills
 * Failure, which makes the later ones do nothing. Sign works afterwards through files in a
 * temporary folder of its own, using the same gpg options.
 */
#include "support/SigningKeys.h"

#include "support/ToolRun.h"

#include <QDir>
#include <QFile>

namespace clipora::test {

SigningKeys::SigningKeys()
{
    GpgHome = Home.filePath("gnupg");
    // Only the owner may enter the home, since gpg warns about a home that others can access.
    if (!Home.isValid() || !QDir().mkdir(GpgHome) ||
        !QFile::setPermissions(GpgHome, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        Failure = "no private gpg home";
        return;
    }
    ReleaseFingerprint = MakeKey("Clipora test release key <release@clipora.test>");
    OtherFingerprint = MakeKey("Someone else <other@clipora.test>");
    if (Failure.isEmpty() && !Export({ReleaseFingerprint}, ReleaseKeyring()))
        Failure = "cannot export the release key";
    if (Failure.isEmpty() && !Export({ReleaseFingerprint, OtherFingerprint}, BothKeyring()))
        Failure = "cannot export both keys";
}

SigningKeys::~SigningKeys()
{
    // Runs before the member Home removes its folder, so the agent is told to end while its home
    // still exists.
    RunToolQuietly("gpgconf", {"--homedir", GpgHome, "--kill", "gpg-agent"}, 10000);
}

QStringList SigningKeys::Gpg(const QStringList& arguments) const
{
    // Batch mode and loopback take the passphrase from the command line, so no gpg run waits for a
    // prompt.
    return QStringList{"--homedir", GpgHome, "--batch", "--pinentry-mode", "loopback", "--passphrase", ""} + arguments;
}

QString SigningKeys::MakeKey(const QString& userId)
{
    if (!Failure.isEmpty())
        return QString();
    const ToolRun made = RunToolQuietly("gpg", Gpg({"--quick-gen-key", userId, "ed25519", "sign", "never"}), 60000);
    // The "=" asks for an exact match of the whole user id, not a part of it.
    const ToolRun listed = RunToolQuietly("gpg", Gpg({"--with-colons", "--list-keys", "=" + userId}), 60000);
    if (!made.Succeeded || !listed.Succeeded) {
        Failure = made.Failure + listed.Failure;
        return QString();
    }
    // "fpr:::::::::<fingerprint>:" follows the "pub" line of the key.
    for (const QByteArray& line : listed.Output.split('\n')) {
        // Split at the colons, "fpr" is field 0 and the fingerprint field 9. The first such line
        // belongs to the primary key.
        if (line.startsWith("fpr:"))
            return QString::fromLatin1(line.split(':').value(9));
    }
    Failure = "no fingerprint for " + userId;
    return QString();
}

bool SigningKeys::Export(const QStringList& fingerprints, const QString& keyring)
{
    return RunToolQuietly("gpg", Gpg(QStringList{"--output", keyring, "--export"} + fingerprints), 60000).Succeeded;
}

QByteArray SigningKeys::Sign(const QByteArray& data, const QString& fingerprint) const
{
    QTemporaryDir work;
    const QString dataFile = work.filePath("data");
    const QString signatureFile = work.filePath("data.sig");
    QFile file(dataFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return {};
    // Writes out what is still buffered, so that gpg reads the whole data.
    file.close();
    // "!" makes gpg sign with exactly this key.
    if (!RunToolQuietly("gpg", Gpg({"--local-user", fingerprint + "!", "--output", signatureFile, "--detach-sign", dataFile}),
                        60000)
             .Succeeded)
        return {};
    QFile signature(signatureFile);
    return signature.open(QIODevice::ReadOnly) ? signature.readAll() : QByteArray();
}

}  // namespace clipora::test
