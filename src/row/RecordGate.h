// The gate of the "only what is new" record: which files of a row are converted already into their
// folder, and recording each one that is converted now. A playlist, or several pages at once, is
// how a device is kept filled, so only their files pass through the gate; one page typed alone, or
// a local file, is converted as asked. The record is asked and written through the door to the
// volumes, keyed by the folder's canonical path (case-folded on FAT, where "VIDEO" and "video" are
// one folder), so any spelling of the folder finds the same record.
#pragma once

#include "row/ConvertedRecord.h"
#include "row/RowFile.h"
#include "volumedoor/VolumeDoor.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace clipora {

// How a file of the row begins, once the record of its folder has been asked where it counts.
struct FileStart {
    enum class Act { Convert, Found, Stalled } What = Act::Convert;
    // Its output is recorded once it is converted.
    bool Record = false;
    // Said first: the record cannot be read.
    QString Line;
    // Found: the video as the record has it.
    std::optional<ConvertedVideo> Found;
};

// The shape of the row, as far as the record goes.
struct RecordedRow {
    bool Pages = false;          // the row's inputs are pages
    bool SeveralPages = false;   // more than one was given
    bool Mp3 = false;            // MP3s are made: only a recorded MP3 counts
    bool Fat = false;            // the output folder lies on FAT
};

class RecordGate {
public:
    // `recordFolder`: where the records are kept, ending in "/"; empty: nothing is recorded, and
    // nothing counts as converted before.
    RecordGate(std::shared_ptr<VolumeDoor> door, std::chrono::milliseconds limit, QString recordFolder);

    // A new row of this shape begins.
    void ForRow(const RecordedRow& row) { Row = row; }

    // Whether `file` is converted already: `decided` gets the answer (at once for a file that does
    // not pass through the gate) while `ticket` holds the question.
    void Decide(const RowFile& file, VolumeTicket& ticket, std::function<void(const FileStart&)> decided) const;

    // Records `file` as converted into `output`, titled `title`, on the record's own lane of the
    // door: done even when the row is stopped meanwhile. `told` gets the line saying the record
    // failed (empty when it was recorded, or when the record does not answer) while `ticket` holds.
    void Record(const RowFile& file, const QString& output, const QString& title, VolumeTicket& ticket,
                std::function<void(const QString& failure)> told) const;

    // Whether the gate records anything at all.
    bool Records() const { return !RecordFolder.isEmpty(); }

    // A playlist may list a video twice: the second is found converted once the first is recorded.
    static bool SameVideo(const RowFile& one, const RowFile& other);

    // The record keys a folder is looked up by, the first one recorded into: the folder's path
    // case-folded on FAT, then as it is spelt (records made before the folding).
    static QStringList KeysOf(const QString& folder, bool fat);

private:
    std::shared_ptr<VolumeDoor> Door;
    std::chrono::milliseconds Limit;
    QString RecordFolder;
    RecordedRow Row;
};

}  // namespace clipora
