// Reading a publisher's checksum list.
#include "tools/Checksums.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace clipora {
namespace {

const QByteArray A = QByteArray(64, 'a');
const QByteArray B = QByteArray("0123456789ABCDEF").repeated(4);
const QByteArray BLower = B.toLower();

TEST(ChecksumsTest, TheSumListedForAName)
{
    struct Case {
        const char* What;
        QByteArray Listing;
        std::optional<QByteArray> Expected;
    };
    const std::vector<Case> cases = {
        {"among others", A + "  yt-dlp.exe\n" + B + "  yt-dlp\n" + A + "  yt-dlp_linux\n", BLower},
        {"binary mode", B + " *yt-dlp\n", BLower},
        {"CR LF and a tab", A + "  other\r\n" + B + "\tyt-dlp\r\n", BLower},
        {"a longer name only", B + "  yt-dlp.tar.gz\n", std::nullopt},
        {"a shorter sum", B.left(63) + "  yt-dlp\n", std::nullopt},
        {"not hexadecimal", QByteArray(64, 'g') + "  yt-dlp\n", std::nullopt},
        {"listed twice alike", B + "  yt-dlp\n" + B + "  yt-dlp\n", BLower},
        {"listed twice differently", B + "  yt-dlp\n" + A + "  yt-dlp\n", std::nullopt},
        {"a lone nameless sum", "\n" + B + "\n", BLower},
        {"a nameless sum among others", B + "\n" + A + "  other\n", std::nullopt},
        {"a page instead", "<html><body>Not here</body></html>\n", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ChecksumFor(c.Listing, "yt-dlp"), c.Expected);
    }
}

TEST(ChecksumsTest, TheSumOfAFile)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("f"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray content(300000, 'c');
    file.write(content);
    file.close();
    EXPECT_EQ(FileSha256(file.fileName()), QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(FileSha256(folder.filePath("missing")), std::nullopt);
}

}  // namespace
}  // namespace clipora
