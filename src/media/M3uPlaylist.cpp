#include "media/M3uPlaylist.h"

#include "base/Text.h"
#include "base/WriteAll.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipora {

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");
const QByteArray ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// A name a reader takes back as it was written. One that begins with the text's mark would lose it
// on the first line, where readers drop a mark.
bool StandsOnALine(const QString& name)
{
    return !name.trimmed().isEmpty() && !name.startsWith('#') && !name.contains('\n') && !name.contains('\r') &&
           !name.contains(PathDelimiter) && !name.startsWith(QChar(0xfeff));
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QByteArray M3uText(const QStringList& fileNames)
{
    QByteArray text;
    for (const QString& name : fileNames) {
        if (StandsOnALine(name))
            text += name.toUtf8() + LineEnd;
    }
    return text;
}

QStringList M3uEntries(const QByteArray& text)
{
    QStringList entries;
    const QByteArray body = text.startsWith(ByteOrderMark) ? text.mid(ByteOrderMark.size()) : text;
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Judged as the text it reads as: the decoding drops a mark a line may still begin with.
        const QString entry = QString::fromUtf8(line);
        if (!entry.trimmed().isEmpty() && !entry.startsWith('#'))
            entries.append(entry);
    }
    return entries;
}

QString WriteM3uFile(const QString& folder, const QString& fileName, const QByteArray& text)
{
    const QString prefix = folder + (EndsWithDelimiter(folder) ? QString() : PathDelimiter);
    // A short name of ASCII letters, so that a volume taking the playlist's own name takes it too;
    // ".m3u" is not its end, or the player could find two playlists in the folder.
    QByteArray temporary = QFile::encodeName(prefix + ".playlist-XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return SystemError(errno);
    const auto fail = [&](int error) {
        ::unlink(temporary.constData());
        return SystemError(error);
    };
    // A playlist is anybody's to read; on FAT the volume's own mode applies and this changes nothing.
    ::fchmod(fd, 0644);
    if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    // A close can still report a failed write on some file systems.
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(temporary.constData(), QFile::encodeName(prefix + fileName).constData()) != 0)
        return fail(errno);
    // The rename is an entry of the folder: only a sync of the folder makes it last the stick's
    // removal.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {};
}

}  // namespace clipora
