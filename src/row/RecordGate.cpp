/*
 * Decides for each file of a row whether it must be converted, and records it afterwards. Decide
 * and Record build the same address and id with RecordKey and the same folder keys with KeysOf,
 * which is what lets a later row find what an earlier one recorded. The row's shape from ForRow
 * steers both, so it has to be set before either is called. Work handed to the door uses copies,
 * so a new row cannot change a question already asked.
 */
#include "row/RecordGate.h"

#include "media/FileNames.h"

#include <QDir>

namespace clipora {

namespace {

ConvertedVideo RecordKey(const RowFile& file)
{
    // Title and FileName stay empty here, as a lookup does not compare them; Record fills them in.
    ConvertedVideo video;
    video.Address = file.Input;
    if (file.Entry)
        video.Id = file.Entry->Id;
    return video;
}

// What the record of the folder says of a file, and whether that file is still there.
struct RecordLook {
    ConvertedLookup Record;
    bool There = false;
};

RecordLook LookUp(const QString& records, const QStringList& keys, const QString& folder, const ConvertedVideo& key,
                  bool mp3)
{
    RecordLook look;
    for (const QString& recordKey : keys) {
        look.Record = FindConverted(records, recordKey, key.Address, key.Id, mp3);
        // An unreadable record ends the search too. Going on to the next key would overwrite its
        // ReadError, and the file would be treated as one that may be recorded.
        if (look.Record.Video || !look.Record.ReadError.isEmpty())
            break;
    }
    // A file deleted since, or renamed, is converted again.
    const std::optional<ConvertedVideo>& known = look.Record.Video;
    // The file is looked for in the real folder, not under the record key, which may be
    // case-folded.
    look.There = known && FileExists(QDir(folder).filePath(known->FileName));
    return look;
}

}  // namespace

RecordGate::RecordGate(std::shared_ptr<VolumeDoor> door, std::chrono::milliseconds limit, QString recordFolder)
    : Door(std::move(door)), Limit(limit), RecordFolder(std::move(recordFolder))
{
}

QStringList RecordGate::KeysOf(const QString& folder, bool fat)
{
    const QString cleaned = QDir::cleanPath(folder);
    QStringList keys;
    // On FAT "/media/PSP/VIDEO/" gives "/media/psp/video", "/media/PSP/VIDEO" and
    // "/media/PSP/VIDEO/"; elsewhere an already clean path gives just one key. The order matters,
    // because Record writes under the first.
    if (fat)
        keys << cleaned.toCaseFolded();
    keys << cleaned << folder;
    keys.removeDuplicates();
    return keys;
}

bool RecordGate::SameVideo(const RowFile& one, const RowFile& other)
{
    const ConvertedVideo a = RecordKey(one);
    const ConvertedVideo b = RecordKey(other);
    // Looser than FindConverted, which wants both to match. Empty ids are left out, or all files
    // without one would count as the same video.
    return a.Address == b.Address || (!a.Id.isEmpty() && a.Id == b.Id);
}

void RecordGate::Decide(const RowFile& file, VolumeTicket& ticket, std::function<void(const FileStart&)> decided) const
{
    // A single typed page skips the lookup but still gets its Record flag from Row.Pages, so a
    // later playlist can find it. A local file gets neither.
    const bool onlyNew = Row.Pages && (Row.SeveralPages || file.Entry);
    if (!onlyNew || RecordFolder.isEmpty()) {
        decided(FileStart{FileStart::Act::Convert, Row.Pages, QString(), std::nullopt});
        return;
    }
    const ConvertedVideo key = RecordKey(file);
    const QString records = RecordFolder;
    const QString folder = file.Folder;
    const QStringList keys = KeysOf(folder, Row.Fat);
    const bool mp3 = Row.Mp3;
    ticket = Door->Ask<RecordLook>(
        folder, Limit, [records, keys, folder, key, mp3] { return LookUp(records, keys, folder, key, mp3); },
        [decided](const VolumeAnswer<RecordLook>& answer) {
            if (answer.Stalled()) {
                decided(FileStart{FileStart::Act::Stalled, false, QString(), std::nullopt});
                return;
            }
            const RecordLook look = answer.Value.value_or(RecordLook{});
            // A record that cannot be read is left as it is: this time nothing counts as converted,
            // and nothing is recorded into it.
            if (!look.Record.ReadError.isEmpty()) {
                decided(FileStart{FileStart::Act::Convert, false,
                                  QStringLiteral("The record of converted videos cannot be read: ") + look.Record.ReadError,
                                  std::nullopt});
                return;
            }
            // A video whose file is gone is converted and recorded again, which replaces its old
            // entry.
            if (!look.Record.Video || !look.There)
                decided(FileStart{FileStart::Act::Convert, true, QString(), std::nullopt});
            else
                decided(FileStart{FileStart::Act::Found, false, QString(), look.Record.Video});
        });
}

// A failure only costs converting the video again.
void RecordGate::Record(const RowFile& file, const QString& output, const QString& title, VolumeTicket& ticket,
                        std::function<void(const QString& failure)> told) const
{
    ConvertedVideo video = RecordKey(file);
    video.Title = title;
    // Only the bare name is stored, as a lookup treats an entry whose name has a path as absent.
    video.FileName = FileNamePart(output);
    const QString records = RecordFolder;
    // KeysOf always returns at least one key, so constFirst has something to take.
    const QString key = KeysOf(file.Folder, Row.Fat).constFirst();
    ticket = Door->Commit<QString>(
        records, Limit,
        [records, key, video] {
            // RecordConverted reports failure by throwing; here that becomes the text handed to
            // `told`.
            try {
                RecordConverted(records, key, video);
                return QString();
            } catch (const std::exception& error) {
                return QStringLiteral("The video is not recorded as converted: ") + QString::fromLocal8Bit(error.what());
            }
        },
        [told](const VolumeAnswer<QString>& answer) { told(answer.Value.value_or(QString())); });
}

}  // namespace clipora
