// Two OpenPGP keys made for a test run in a private gpg home (gpg --batch, no passphrase): one
// stands for a publisher's release key, the other for anyone else. Signatures and keyrings for
// gpgv are made with them as a real publisher makes its own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace clipora::test {

class SigningKeys {
public:
    SigningKeys();
    // Ends the gpg agent the key making started.
    ~SigningKeys();
    SigningKeys(const SigningKeys&) = delete;
    SigningKeys& operator=(const SigningKeys&) = delete;

    // Whether both keys and both keyrings were made; Failure says what went wrong otherwise.
    bool Ready() const { return Failure.isEmpty(); }
    QString Failure;

    QString ReleaseFingerprint;
    QString OtherFingerprint;
    // Binary keyrings as gpgv reads them: the release key alone, and both keys.
    QString ReleaseKeyring() const { return Home.filePath("release.gpg"); }
    QString BothKeyring() const { return Home.filePath("both.gpg"); }

    // A detached binary signature of `data` by the key `fingerprint`; empty on failure.
    QByteArray Sign(const QByteArray& data, const QString& fingerprint) const;

private:
    QString MakeKey(const QString& userId);
    bool Export(const QStringList& fingerprints, const QString& keyring);
    QStringList Gpg(const QStringList& arguments) const;

    QTemporaryDir Home;
    QString GpgHome;
};

}  // namespace clipora::test
