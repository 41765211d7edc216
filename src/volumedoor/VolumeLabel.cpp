/*
 * Finds a device's label by comparing its canonical path with that of each by-label link, then
 * decodes the name of the first link that matches.
 */
#include "volumedoor/VolumeLabel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace clipora {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

QString LabelOfLinkName(const QString& linkName)
{
    const QByteArray name = QFile::encodeName(linkName);
    QByteArray label;
    label.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // An incomplete escape is copied as it stands. "A\x20B" gives 2 * 16 + 0 = 32, a blank, so
        // "A B".
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && HexValue(name[i + 2]) >= 0 &&
            HexValue(name[i + 3]) >= 0) {
            label.append(static_cast<char>(HexValue(name[i + 2]) * 16 + HexValue(name[i + 3])));
            i += 3;
            continue;
        }
        label.append(name[i]);
    }
    // Decoded only once all bytes are together, since one UTF-8 character may span several
    // escapes.
    return QString::fromUtf8(label);
}

QString VolumeLabelOf(const QString& source)
{
    // A file system mounted from a file, a share or nothing has no device to be listed by.
    if (!source.startsWith(QStringLiteral("/dev/")))
        return {};
    const QString device = QFileInfo(source).canonicalFilePath();
    if (device.isEmpty())
        return {};
    const QDir labels(QStringLiteral("/dev/disk/by-label"));
    // System is needed because the links lead to device files, which QDir otherwise leaves out.
    for (const QFileInfo& link : labels.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (link.isSymLink() && link.canonicalFilePath() == device)
            return LabelOfLinkName(link.fileName());
    }
    return {};
}

}  // namespace clipora
