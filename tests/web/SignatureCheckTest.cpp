// gpgv's verdict as the fetch reads it, and the keyring of yt-dlp's real release key that the build
// makes, so that a wrong or damaged key cannot ship.
#include "tools/SignatureCheck.h"

#include "support/ToolRun.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace clipora {
namespace {

const QString Expected = "AC0CBBE6848D6A873464AF4E57CF65933B5A7581";
const QByteArray Other = "1111111111111111111111111111111111111111";

TEST(SignatureCheckTest, OnlyAValidSignatureByTheExpectedPrimaryKeyCounts)
{
    const QByteArray good = "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG 57CF65933B5A7581 Simon\n"
                            "[GNUPG:] VALIDSIG AC0CBBE6848D6A873464AF4E57CF65933B5A7581 2026-01-01 1767225600 0 4 0 1 10 00 "
                            "AC0CBBE6848D6A873464AF4E57CF65933B5A7581\n";
    EXPECT_TRUE(StatusShowsValidSignature(good, Expected));
    EXPECT_TRUE(StatusShowsValidSignature(good, "AC0C BBE6 848D 6A87 3464  AF4E 57CF 6593 3B5A 7581"));
    EXPECT_TRUE(StatusShowsValidSignature(good, Expected.toLower()));
    // Signed by a subkey: the primary key is what must match.
    EXPECT_TRUE(StatusShowsValidSignature("[GNUPG:] VALIDSIG " + Other + " 2026-01-01 1 0 4 0 1 10 00 " + Expected.toLatin1(),
                                          Expected));
    EXPECT_FALSE(StatusShowsValidSignature("[GNUPG:] VALIDSIG " + Expected.toLatin1() + " 2026-01-01 1 0 4 0 1 10 00 " + Other,
                                           Expected));
    EXPECT_FALSE(StatusShowsValidSignature("[GNUPG:] VALIDSIG " + Other + " 2026-01-01 1 0 4 0 1 10 00 " + Other, Expected));
    EXPECT_FALSE(StatusShowsValidSignature("[GNUPG:] BADSIG 57CF65933B5A7581 Simon\n", Expected));
    EXPECT_FALSE(StatusShowsValidSignature("[GNUPG:] GOODSIG 57CF65933B5A7581 Simon\n", Expected));
    EXPECT_FALSE(StatusShowsValidSignature("gpgv: VALIDSIG " + Expected.toLatin1() + "\n", Expected));
    EXPECT_FALSE(StatusShowsValidSignature(good, "57CF65933B5A7581"));
    EXPECT_FALSE(StatusShowsValidSignature("", Expected));
}

TEST(SignatureCheckTest, TheKeyringIsBesideTheProgram)
{
    EXPECT_EQ(ReleaseKeyringPath("/usr/lib/clipora/"), "/usr/lib/clipora/yt-dlp-release.gpg");
}

TEST(SignatureCheckTest, TheBuiltKeyringHoldsExactlyYtDlpsReleaseKey)
{
    const QString keyring = QStringLiteral(CLIPORA_RELEASE_KEYRING);
    ASSERT_TRUE(QFileInfo(keyring).isFile()) << keyring.toStdString();
    EXPECT_EQ(QFileInfo(keyring).fileName(), ReleaseKeyringName);
    EXPECT_EQ(QFileInfo(keyring).absolutePath() + "/", QStringLiteral(CLIPORA_BIN_DIR));
    QTemporaryDir home;
    const std::optional<QByteArray> listed = test::RunTool(
        "gpg", {"--homedir", home.path(), "--batch", "--with-colons", "--show-keys", keyring});
    ASSERT_TRUE(listed.has_value());
    QStringList keys;
    QStringList fingerprints;
    bool afterPrimary = false;
    for (const QByteArray& line : listed->split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.first() == "pub" || fields.first() == "sub")
            keys << QString::fromLatin1(fields.first());
        // The fingerprint line right after "pub" is the primary key's.
        if (fields.first() == "fpr" && afterPrimary)
            fingerprints << QString::fromLatin1(fields.value(9));
        afterPrimary = fields.first() == "pub";
    }
    EXPECT_EQ(keys, QStringList{"pub"});
    EXPECT_EQ(fingerprints, QStringList{YtDlpReleaseFingerprint});
    EXPECT_EQ(YtDlpReleaseFingerprint, Expected);
}

}  // namespace
}  // namespace clipora
