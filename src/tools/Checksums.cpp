#include "tools/Checksums.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

namespace clipora {

namespace {

bool IsSha256Hex(const QByteArray& text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

}  // namespace

std::optional<QByteArray> ChecksumFor(const QByteArray& listing, const QString& fileName)
{
    const QByteArray name = fileName.toUtf8();
    std::optional<QByteArray> found;
    std::optional<QByteArray> nameless;
    int lines = 0;
    for (const QByteArray& rawLine : listing.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        ++lines;
        qsizetype blank = 0;
        while (blank < line.size() && line.at(blank) != ' ' && line.at(blank) != '\t')
            ++blank;
        const QByteArray sum = line.left(blank).toLower();
        if (!IsSha256Hex(sum))
            continue;
        QByteArray listedName = line.mid(blank).trimmed();
        if (listedName.startsWith('*'))
            listedName.remove(0, 1);
        if (listedName.isEmpty()) {
            nameless = sum;
        } else if (listedName == name) {
            if (found && *found != sum)
                return std::nullopt;
            found = sum;
        }
    }
    if (found)
        return found;
    return lines == 1 ? nameless : std::nullopt;
}

std::optional<QByteArray> FileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

}  // namespace clipora
