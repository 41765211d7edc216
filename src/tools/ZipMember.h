// Taking one program out of a zip archive (deno's releases come as one), with libarchive.
#pragma once

#include <QString>
#include <functional>

namespace clipora {

enum class ZipMemberEnd { Written, Missing, TooLarge, Damaged, WriteFailed };

struct ZipMemberResult {
    ZipMemberEnd End = ZipMemberEnd::Damaged;
    QString Detail;   // libarchive's or the system's words for Damaged and WriteFailed
};

// Writes the regular file called exactly `member` (the first such) of the zip in the open file
// `zipFd`, read from its start whatever its position, into the open file `fd`, at most `limit`
// bytes of it; nothing else of the archive is written anywhere. The archive is read through the
// descriptor it was written to, never opened again by its name, which someone could have pointed
// at another file meanwhile. Neither descriptor is closed. `idle` is called between pieces; an
// exception from it goes on to the caller.
ZipMemberResult ExtractZipMember(int zipFd, const QString& member, int fd, qint64 limit,
                                 const std::function<void()>& idle = {});

}  // namespace clipora
