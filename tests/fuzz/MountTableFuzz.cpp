// The mount table's lines as the placement of a job reads them: what reaches Clipora from outside
// is the table's text, with the mount points, sources and types the user's system and sticks give
// (blanks, backslashes, any bytes, written with the kernel's escapes). Input: a path to look up on
// the first line, then the table's lines. Properties: every parsed mount point is absolute and holds
// the field's escapes read, never the escapes themselves; a record written back with the kernel's
// escapes reads back the same; the mount that holds a path is one whose point is a prefix of it by
// whole components, the longest one (the later of two at one point), and FAT is that mount's.
#include "FuzzCheck.h"
#include "volumedoor/MountTable.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <optional>

namespace clipora {
namespace {

// Enough for every mount of a desktop; more only slows the run (each lookup reads the whole table).
constexpr qsizetype MostLines = 48;

// The folders of an absolute path from the root down, written apart from the table's own reading:
// "." and empty names go, ".." removes the folder before it and stays at the root.
QStringList Components(const QString& path)
{
    QStringList stack;
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype end = path.indexOf(u'/', start);
        if (end < 0)
            end = path.size();
        const QString name = path.mid(start, end - start);
        if (name == QStringLiteral("..")) {
            if (!stack.isEmpty())
                stack.pop_back();
        } else if (!name.isEmpty() && name != QStringLiteral(".")) {
            stack.push_back(name);
        }
        start = end + 1;
    }
    return stack;
}

// How many folders of `path` the mount point `point` covers; -1 when it is no prefix of it.
qsizetype CoveredDepth(const QString& point, const QString& path)
{
    const QStringList folder = Components(point);
    const QStringList components = Components(path);
    if (folder.size() > components.size())
        return -1;
    for (qsizetype i = 0; i < folder.size(); ++i) {
        if (folder[i] != components[i])
            return -1;
    }
    return folder.size();
}

// Whether every "\" of `field` begins one of the kernel's escapes, and none writes a "\".
bool EscapesOnlyWithoutBackslash(const QByteArray& field)
{
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\')
            continue;
        if (i + 3 >= field.size() || field[i + 1] < '0' || field[i + 1] > '3' || field[i + 2] < '0' ||
            field[i + 2] > '7' || field[i + 3] < '0' || field[i + 3] > '7')
            return false;
        if (field.mid(i, 4) == "\\134")
            return false;
        i += 3;
    }
    return true;
}

QByteArray Escaped(const QString& text)
{
    return EscapedMountField(QFile::encodeName(text));
}

// The line the kernel would write for `record`.
QByteArray LineOf(const MountRecord& record)
{
    QList<QByteArray> fields = {QByteArray::number(record.Id), QByteArray::number(record.ParentId), record.Device,
                                Escaped(record.Root),          Escaped(record.MountPoint),      record.Options};
    fields += record.Tags;
    fields += {QByteArray("-"), EscapedMountField(record.FileSystemType), Escaped(record.Source), record.SuperOptions};
    return fields.join(' ');
}

void CheckLine(const QByteArray& line, const MountRecord& record)
{
    FUZZ_CHECK(record.MountPoint.startsWith(u'/'));
    const QByteArray pointField = line.split(' ').value(4);
    // Read, not kept as written: without any "\" for a backslash, no "\" is left at all.
    if (EscapesOnlyWithoutBackslash(pointField))
        FUZZ_CHECK(!record.MountPoint.contains(u'\\'));
    if (!pointField.contains('\\'))
        FUZZ_CHECK(record.MountPoint == QFile::decodeName(pointField));

    const std::optional<MountRecord> again = ParseMountLine(LineOf(record));
    FUZZ_CHECK(again);
    FUZZ_CHECK(*again == record);
}

void CheckLookup(const QList<MountRecord>& table, const QString& path)
{
    const std::optional<MountRecord> mount = MountHolding(table, path);
    if (!path.startsWith(u'/')) {
        FUZZ_CHECK(!mount);
        FUZZ_CHECK(!PathIsOnFat(table, path));
        return;
    }
    qsizetype deepest = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const qsizetype depth = CoveredDepth(table[i].MountPoint, path);
        if (depth >= 0 && depth >= deepest) {
            deepest = depth;
            last = i;
        }
    }
    FUZZ_CHECK(mount.has_value() == (last >= 0));
    if (!mount)
        return;
    FUZZ_CHECK(CoveredDepth(mount->MountPoint, path) >= 0);
    FUZZ_CHECK(IsComponentPrefix(mount->MountPoint, path));
    FUZZ_CHECK(*mount == table[last]);
    FUZZ_CHECK(PathIsOnFat(table, path) == IsFatFileSystem(mount->FileSystemType));
}

void CheckText(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    const QString asked = QFile::decodeName(lines.takeFirst());
    lines = lines.mid(0, MostLines);
    QList<MountRecord> table;
    for (const QByteArray& line : lines) {
        const std::optional<MountRecord> record = ParseMountLine(line);
        if (!record)
            continue;
        CheckLine(line, *record);
        table.append(*record);
    }
    FUZZ_CHECK(ParseMountTable(lines.join('\n')) == table);

    CheckLookup(table, asked);
    for (const MountRecord& record : table) {
        const QString point = record.MountPoint;
        for (const QString& path : {point, point + QStringLiteral("/sub"), point + QStringLiteral("2"),
                                    point + QStringLiteral("/../x"), QStringLiteral("/./") + point, point.mid(1)})
            CheckLookup(table, path);
    }
}

}  // namespace
}  // namespace clipora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clipora::CheckText(clipora::fuzz::Bytes(data, size));
    return 0;
}
