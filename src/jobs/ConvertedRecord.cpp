#include "jobs/ConvertedRecord.h"

#include "tools/AtomicFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <cerrno>
#include <cstring>
#include <stdexcept>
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

// Everything of the record that can be used. The record only spares work, so whatever cannot be
// read of it is as if it were not there: the worst that follows is converting a video again.
QList<ConvertedVideo> ReadConvertedRecord(const QString& recordPath, const QString& outputFolder)
{
    QFile file(recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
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

bool WriteWhole(int fd, const QByteArray& text)
{
    const char* data = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

QString ConvertedRecordPath(const QString& recordFolder, const QString& outputFolder)
{
    const QByteArray hash = QCryptographicHash::hash(outputFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return RecordFolderPath(recordFolder) + QString::fromLatin1(hash) + QStringLiteral(".json");
}

std::optional<ConvertedVideo> FindConverted(const QString& recordFolder, const QString& outputFolder,
                                            const QString& address, const QString& id, bool mp3)
{
    const QList<ConvertedVideo> videos = ReadConvertedRecord(ConvertedRecordPath(recordFolder, outputFolder), outputFolder);
    // A record edited by hand may hold a key twice; the later entry is the newer.
    for (auto video = videos.crbegin(); video != videos.crend(); ++video)
        if (SameRecordKey(*video, address, id, mp3))
            return *video;
    return std::nullopt;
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
    QList<ConvertedVideo> videos = ReadConvertedRecord(recordPath, outputFolder);
    const bool mp3 = IsMp3Output(video.FileName);
    videos.removeIf([&](const ConvertedVideo& old) { return SameRecordKey(old, video.Address, video.Id, mp3); });
    videos.append(video);
    const QByteArray text = RecordText(outputFolder, videos);

    AtomicFile file(folder, QStringLiteral("converted"));
    if (!file.IsOpen())
        CannotRecord(outputFolder, QStringLiteral("%1 cannot be written: %2").arg(folder, file.Error()));
    if (!WriteWhole(file.Descriptor(), text))
        CannotRecord(outputFolder, QStringLiteral("%1 cannot be written: %2").arg(file.TemporaryPath(), RecordSystemError(errno)));
    if (!file.Finish(0600) || !file.InstallAs(recordPath))
        CannotRecord(outputFolder, QStringLiteral("%1 cannot be written: %2").arg(recordPath, file.Error()));
}

}  // namespace clipora
