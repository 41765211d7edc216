// Checksum lists as release publishers write them (the output of sha256sum: "<hex>  <name>" per
// line, "*" before the name for binary mode).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace clipora {

// The SHA-256 (64 lower-case hexadecimal digits) listed for `fileName` in `listing`. A listing of
// a single line with a checksum and no name counts for any file. Nothing when there is none, or
// when the file is listed twice with different sums.
std::optional<QByteArray> ChecksumFor(const QByteArray& listing, const QString& fileName);

// The SHA-256 of the file at `path` in the same form; nothing when it cannot be read.
std::optional<QByteArray> FileSha256(const QString& path);

}  // namespace clipora
