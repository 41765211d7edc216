#include "volumedoor/MountTable.h"

#include <QFile>
#include <QStringList>
#include <algorithm>

namespace clipora {

namespace {

// The fields before the optional ones: id, parent id, device, root, mount point, options.
constexpr qsizetype FixedFields = 6;

bool IsOctalDigit(char c, char highest = '7')
{
    return c >= '0' && c <= highest;
}

// The kernel escapes these in every field it writes with a path or a name.
bool KernelEscapes(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\\';
}

// The folders of an absolute path from the root down, as the kernel walks it: "." and empty names
// go, ".." takes the folder before it away (at the root, the root stays).
QStringList PathComponents(const QString& path)
{
    QStringList components;
    for (const QString& name : path.split(u'/', Qt::SkipEmptyParts)) {
        if (name == QStringLiteral("."))
            continue;
        if (name == QStringLiteral("..")) {
            if (!components.isEmpty())
                components.removeLast();
            continue;
        }
        components.append(name);
    }
    return components;
}

std::optional<int> NumberOf(const QByteArray& field)
{
    bool ok = false;
    const int number = field.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

}  // namespace

QByteArray UnescapedMountField(const QByteArray& field)
{
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three octal digits of at most 0377: one byte.
        if (field[i] == '\\' && i + 3 < field.size() &&
            IsOctalDigit(field[i + 1], '3') && IsOctalDigit(field[i + 2]) && IsOctalDigit(field[i + 3])) {
            text.append(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        text.append(field[i]);
    }
    return text;
}

QByteArray EscapedMountField(const QByteArray& text)
{
    QByteArray field;
    field.reserve(text.size());
    for (const char c : text) {
        if (!KernelEscapes(c)) {
            field.append(c);
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        field.append('\\');
        field.append(static_cast<char>('0' + (byte >> 6)));
        field.append(static_cast<char>('0' + ((byte >> 3) & 7)));
        field.append(static_cast<char>('0' + (byte & 7)));
    }
    return field;
}

std::optional<MountRecord> ParseMountLine(const QByteArray& line)
{
    QByteArray text = line;
    if (text.endsWith('\n'))
        text.chop(1);
    // Empty fields keep their place: a file system may be mounted from an empty source.
    const QList<QByteArray> fields = text.split(' ');
    const qsizetype separator = fields.indexOf(QByteArray("-"), FixedFields);
    if (separator < FixedFields || separator + 1 >= fields.size())
        return std::nullopt;
    const std::optional<int> id = NumberOf(fields[0]);
    const std::optional<int> parent = NumberOf(fields[1]);
    if (!id || !parent)
        return std::nullopt;
    MountRecord record;
    record.Id = *id;
    record.ParentId = *parent;
    record.Device = fields[2];
    record.Root = QFile::decodeName(UnescapedMountField(fields[3]));
    record.MountPoint = QFile::decodeName(UnescapedMountField(fields[4]));
    if (!record.MountPoint.startsWith(u'/'))
        return std::nullopt;
    record.Options = fields[5];
    record.Tags = fields.mid(FixedFields, separator - FixedFields);
    record.FileSystemType = UnescapedMountField(fields[separator + 1]);
    record.Source = QFile::decodeName(UnescapedMountField(fields.value(separator + 2)));
    record.SuperOptions = fields.value(separator + 3);
    return record;
}

QList<MountRecord> ParseMountTable(const QByteArray& text)
{
    QList<MountRecord> table;
    for (const QByteArray& line : text.split('\n')) {
        if (std::optional<MountRecord> record = ParseMountLine(line))
            table.append(std::move(*record));
    }
    return table;
}

QList<MountRecord> ReadMountTable()
{
    // The kernel makes the text as it is read; it asks no file system for it.
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseMountTable(file.readAll());
}

bool IsComponentPrefix(const QString& prefix, const QString& path)
{
    if (!prefix.startsWith(u'/') || !path.startsWith(u'/'))
        return false;
    const QStringList folder = PathComponents(prefix);
    const QStringList components = PathComponents(path);
    return components.size() >= folder.size() && std::equal(folder.begin(), folder.end(), components.begin());
}

std::optional<MountRecord> MountHolding(const QList<MountRecord>& table, const QString& path)
{
    if (!path.startsWith(u'/'))
        return std::nullopt;
    const QStringList components = PathComponents(path);
    std::optional<MountRecord> holding;
    qsizetype longest = -1;
    for (const MountRecord& record : table) {
        const QStringList point = PathComponents(record.MountPoint);
        if (point.size() < longest || point.size() > components.size() ||
            !std::equal(point.begin(), point.end(), components.begin()))
            continue;
        // A later mount at the same point covers the earlier one.
        longest = point.size();
        holding = record;
    }
    return holding;
}

bool IsFatFileSystem(const QByteArray& fileSystemType)
{
    return fileSystemType == "vfat" || fileSystemType == "msdos" || fileSystemType == "exfat" ||
           fileSystemType == "fuse.fusefat";
}

bool PathIsOnFat(const QList<MountRecord>& table, const QString& path)
{
    const std::optional<MountRecord> mount = MountHolding(table, path);
    return mount && IsFatFileSystem(mount->FileSystemType);
}

QString FoldedOnFat(const QString& path)
{
    return PathIsOnFat(ReadMountTable(), path) ? path.toCaseFolded() : path;
}

}  // namespace clipora
