#include "row/ConvertedRecord.h"

#include "base/WriteAll.h"
#include "tools/AtomicFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipora {

namespace {

const QString RecordFolderKey = QStringLiteral("folder");
const QString RecordListKey = QStringLiteral("converted");
const QString RecordAddressKey = QStringLiteral("address");
const QString RecordIdKey = QStringLiteral("id");
const QString RecordTitleKey = QStringLiteral("title");
const QString RecordFileKey = QStringLiteral("file");

// A folder named without its last slash would otherwise put the record beside it, under a name
// that starts with the folder's own.
QString RecordFolderPath(const QString& recordFolder)
{
    return recordFolder.endsWith('/') ? recordFolder : recordFolder + '/';
}

bool IsMp3Output(const QString& fileName)
{
    return fileName.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive);
}

// The caller looks for the file in the output folder by this name: an entry that names another
// place, or the folder itself, would vouch for a file that is not the video's.
bool PlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && name != QStringLiteral(".") && name != QStringLiteral("..");
}

bool SameRecordKey(const ConvertedVideo& video, const QString& address, const QString& id, bool mp3)
{
    return video.Address == address && video.Id == id && IsMp3Output(video.FileName) == mp3;
}

[[noreturn]] void CannotRecord(const QString& outputFolder, const QString& reason)
{
    throw std::runtime_error(
        QStringLiteral("what was converted into %1 cannot be recorded: %2").arg(outputFolder, reason).toStdString());
}

QString RecordSystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A record's bytes, or why they cannot be read (the system's words); a record that is not there
// is empty text.
struct RecordBytes {
    QByteArray Text;
    QString Error;
};

RecordBytes ReadRecordFile(const QString& recordPath)
{
    const QByteArray path = QFile::encodeName(recordPath);
    // Not blocking: a pipe put at the record's path would otherwise hold the job until a writer came.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A record folder that is not there, or is a file, holds no record either.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return {{}, RecordSystemError(errno)};
    }
    RecordBytes record;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        record.Error = RecordSystemError(errno);
    else if (S_ISDIR(info.st_mode))
        record.Error = RecordSystemError(EISDIR);
    else if (!S_ISREG(info.st_mode))
        record.Error = QStringLiteral("not a plain file");
    while (record.Error.isEmpty()) {
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got > 0)
            record.Text.append(buffer, got);
        else if (errno != EINTR)
            record.Error = RecordSystemError(errno);
    }
    ::close(fd);
    if (!record.Error.isEmpty())
        record.Text.clear();
    return record;
}

// Everything of a record's text that can be used. The record only spares work, so whatever of it
// is malformed is as if it were not there: the worst that follows is converting a video again.
QList<ConvertedVideo> ParseConvertedRecord(const QByteArray& text, const QString& outputFolder)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return {};
    const QJsonObject record = document.object();
    // Only a file copied or renamed by hand gets here with another folder's videos.
    if (record.value(RecordFolderKey).toString() != outputFolder)
        return {};
    QList<ConvertedVideo> videos;
    const QJsonArray entries = record.value(RecordListKey).toArray();
    for (const QJsonValue& entry : entries) {
        const QJsonObject fields = entry.toObject();
        const QJsonValue address = fields.value(RecordAddressKey);
        const QJsonValue id = fields.value(RecordIdKey);
        const QJsonValue title = fields.value(RecordTitleKey);
        const QJsonValue fileName = fields.value(RecordFileKey);
        if (!address.isString() || !id.isString() || !title.isString() || !fileName.isString() ||
            !PlainFileName(fileName.toString()))
            continue;
        videos.append({address.toString(), id.toString(), title.toString(), fileName.toString()});
    }
    return videos;
}

QByteArray RecordText(const QString& outputFolder, const QList<ConvertedVideo>& videos)
{
    QJsonArray entries;
    for (const ConvertedVideo& video : videos)
        entries.append(QJsonObject{{RecordAddressKey, video.Address},
                                   {RecordIdKey, video.Id},
                                   {RecordTitleKey, video.Title},
                                   {RecordFileKey, video.FileName}});
    const QJsonObject record{{RecordFolderKey, outputFolder}, {RecordListKey, entries}};
    return QJsonDocument(record).toJson(QJsonDocument::Indented);
}

// The exclusive lock of one record, held while the object lives (closing the descriptor releases it).
class RecordLock {
public:
    // Waits until no other process holds the lock; Error says why when it cannot be had.
    explicit RecordLock(const QString& lockPath)
    {
        const QByteArray path = QFile::encodeName(lockPath);
        Fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
        if (Fd < 0) {
            Error = RecordSystemError(errno);
            return;
        }
        while (::flock(Fd, LOCK_EX) != 0) {
            if (errno == EINTR)
                continue;
            Error = RecordSystemError(errno);
            ::close(Fd);
            Fd = -1;
            return;
        }
    }
    ~RecordLock()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    QString Error;

private:
    int Fd = -1;
};

// Each missing level from the top down, so that every folder made here is the user's alone.
void MakeRecordFolder(const QString& folder, const QString& outputFolder)
{
    const QByteArray path = QFile::encodeName(folder);
    for (qsizetype slash = path.indexOf('/', 1); slash >= 0; slash = path.indexOf('/', slash + 1)) {
        const QByteArray level = path.left(slash);
        struct stat existing {};
        if (::stat(level.constData(), &existing) != 0 && ::mkdir(level.constData(), 0700) != 0 && errno != EEXIST)
            CannotRecord(outputFolder,
                         QStringLiteral("%1 cannot be made: %2").arg(QFile::decodeName(level), RecordSystemError(errno)));
    }
}

}  // namespace

QString ConvertedRecordPath(const QString& recordFolder, const QString& outputFolder)
{
    const QByteArray hash = QCryptographicHash::hash(outputFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return RecordFolderPath(recordFolder) + QString::fromLatin1(hash) + QStringLiteral(".json");
}

ConvertedLookup FindConverted(const QString& recordFolder, const QString& outputFolder, const QString& address,
                              const QString& id, bool mp3)
{
    const QString recordPath = ConvertedRecordPath(recordFolder, outputFolder);
    const RecordBytes record = ReadRecordFile(recordPath);
    if (!record.Error.isEmpty())
        return {std::nullopt, QStringLiteral("%1: %2").arg(recordPath, record.Error)};
    const QList<ConvertedVideo> videos = ParseConvertedRecord(record.Text, outputFolder);
    // A record edited by hand may hold a key twice; the later entry is the newer.
    for (auto video = videos.crbegin(); video != videos.crend(); ++video)
        if (SameRecordKey(*video, address, id, mp3))
            return {*video, QString()};
    return {};
}

void RecordConverted(const QString& recordFolder, const QString& outputFolder, const ConvertedVideo& video)
{
    // A relative folder would put the record wherever the program happened to be started, and an
    // empty one (no data folder known) in the root folder.
    if (!recordFolder.startsWith('/'))
        CannotRecord(outputFolder, QStringLiteral("there is no folder for the record (\"%1\")").arg(recordFolder));
    const QString folder = RecordFolderPath(recordFolder);
    MakeRecordFolder(folder, outputFolder);

    const QString recordPath = ConvertedRecordPath(folder, outputFolder);
    // Read, change and write as one step: another Clipora process recording into this record
    // meanwhile would otherwise have what it recorded replaced by this process's list.
    const QString lockPath = recordPath + QStringLiteral(".lock");
    const RecordLock lock(lockPath);
    if (!lock.Error.isEmpty())
        CannotRecord(outputFolder, QStringLiteral("%1 cannot be locked: %2").arg(lockPath, lock.Error));
    const RecordBytes record = ReadRecordFile(recordPath);
    // Written now, the record would hold this video alone in place of everything it holds.
    if (!record.Error.isEmpty())
        CannotRecord(outputFolder, QStringLiteral("%1 cannot be read: %2").arg(recordPath, record.Error));
    QList<ConvertedVideo> videos = ParseConvertedRecord(record.Text, outputFolder);
    const bool mp3 = IsMp3Output(video.FileName);
    videos.removeIf([&](const ConvertedVideo& old) { return SameRecordKey(old, video.Address, video.Id, mp3); });
    videos.append(video);
    const QByteArray text = RecordText(outputFolder, videos);

    AtomicFile file(folder, QStringLiteral("converted"));
    if (!file.IsOpen())
        CannotRecord(outputFolder, QStringLiteral("%1 cannot be written: %2").arg(folder, file.Error()));
    if (!WriteAll(file.Descriptor(), text))
        CannotRecord(outputFolder, QStringLiteral("%1 cannot be written: %2").arg(file.TemporaryPath(), RecordSystemError(errno)));
    if (!file.Finish(0600) || !file.InstallAs(recordPath))
        CannotRecord(outputFolder, QStringLiteral("%1 cannot be written: %2").arg(recordPath, file.Error()));
}

}  // namespace clipora
