// Checking a detached OpenPGP signature with gpgv, the verifier apt itself uses, against a keyring
// installed with the program, and insisting on the one key expected: a keyring swapped for one
// with more keys in it must not make another signer good.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

namespace clipora {

// The key yt-dlp signs the checksum lists of its releases with.
inline const QString YtDlpReleaseFingerprint = QStringLiteral("AC0CBBE6848D6A873464AF4E57CF65933B5A7581");
inline const QString ReleaseKeyringName = QStringLiteral("yt-dlp-release.gpg");
inline const QString DefaultGpgv = QStringLiteral("/usr/bin/gpgv");

// The keyring holding only yt-dlp's release key, as the build places it next to the program
// (`appFolder` ends in "/").
QString ReleaseKeyringPath(const QString& appFolder);

enum class SignatureVerdict {
    Good,      // a good signature by the expected key
    Bad,       // anything else gpgv said: damaged, by another key, not a signature
    NotRun,    // gpgv could not be started or did not answer in time; see Reason
};

struct SignatureCheck {
    SignatureVerdict Verdict = SignatureVerdict::NotRun;
    QString Reason;   // for NotRun: what went wrong
};

// Whether the status lines of `gpgv --status-fd` report a valid signature by the key
// `fingerprint` (its primary key, 40 hexadecimal digits; blanks and letter case do not matter).
bool StatusShowsValidSignature(const QByteArray& statusLines, const QString& fingerprint);

// Checks `signatureFile` over `dataFile` with gpgv at `gpgv` against `keyring` alone, in the
// empty private folder `homeFolder`. `idle` as for RunCaptured.
SignatureCheck CheckSignature(const QString& gpgv, const QString& keyring, const QString& fingerprint,
                              const QString& signatureFile, const QString& dataFile, const QString& homeFolder,
                              std::chrono::milliseconds timeLimit, const std::function<void()>& idle = {});

}  // namespace clipora
