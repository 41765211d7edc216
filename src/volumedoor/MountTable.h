// The mount table as the kernel shows it to this process (/proc/self/mountinfo): which file system
// is mounted where, read as text and answered lexically, so that learning where a path lies, or
// whether it lies on FAT, asks nothing of any volume: a stick, share or network mount that has
// stopped answering holds up nobody who does not use it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace clipora {

// One line of the table.
struct MountRecord {
    int Id = 0;
    int ParentId = 0;
    QByteArray Device;           // "major:minor"
    QString Root;                // the folder of its file system that is mounted here: "/" for the whole volume
    QString MountPoint;          // absolute, as the kernel writes it
    QByteArray Options;          // the mount's own options ("rw,relatime")
    QList<QByteArray> Tags;      // the optional fields ("shared:1", "master:2")
    QByteArray FileSystemType;   // "vfat", "ext4", "fuse.fusefat", ...
    QString Source;              // "/dev/sdb1", "server:/export", "none"
    QByteArray SuperOptions;     // the file system's options

    bool operator==(const MountRecord&) const = default;
};

// The kernel writes a blank, tab, line break and backslash of a path as "\" and three octal digits;
// the field as it reads (any other "\" stays as it is), and as the kernel writes it.
QByteArray UnescapedMountField(const QByteArray& field);
QByteArray EscapedMountField(const QByteArray& text);

// One line of the table; nothing for a line that is not one (too few fields, no " - " before the
// type, a mount point that is not absolute).
std::optional<MountRecord> ParseMountLine(const QByteArray& line);

// Every line of `text` that is one, in the table's order (the order of mounting, so that of two
// mounts at one point the later is the one seen there).
QList<MountRecord> ParseMountTable(const QByteArray& text);

// This process's table now; empty when it cannot be read.
QList<MountRecord> ReadMountTable();

// Whether `prefix` is `path` or a folder above it, by whole components after "." and ".." and
// doubled or trailing "/" are resolved as text: "/mnt/usb" holds "/mnt/usb/x", not "/mnt/usb2".
bool IsComponentPrefix(const QString& prefix, const QString& path);

// The mount that holds the absolute `path`: the one whose mount point is the longest component
// prefix of it, the later of two at one point. Nothing for a relative path or a table without one.
// The path is taken as written: a caller resolves links first when the path may hold some.
std::optional<MountRecord> MountHolding(const QList<MountRecord>& table, const QString& path);

// Whether a file system of this type keeps FAT's rules for names (every Memory Stick is FAT).
bool IsFatFileSystem(const QByteArray& fileSystemType);

// Whether the absolute `path` lies on a FAT volume by `table`.
bool PathIsOnFat(const QList<MountRecord>& table, const QString& path);

// The one spelling of the absolute, cleaned `path` by the mount table now: case-folded on a FAT
// volume, where "VIDEO" and "video" are one folder; as it is elsewhere. The door's folding step.
QString FoldedOnFat(const QString& path);

}  // namespace clipora
