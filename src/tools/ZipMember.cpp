#include "tools/ZipMember.h"

#include "base/WriteAll.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace clipora {

namespace {

struct ArchiveFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
};

ZipMemberResult Damaged(archive* handle)
{
    const char* text = archive_error_string(handle);
    return {ZipMemberEnd::Damaged, QString::fromLocal8Bit(text != nullptr ? text : "unreadable archive")};
}

ZipMemberResult CopyData(archive* handle, int fd, qint64 limit, const std::function<void()>& idle)
{
    char buffer[64 * 1024];
    qint64 total = 0;
    for (;;) {
        if (idle)
            idle();
        const la_ssize_t count = archive_read_data(handle, buffer, sizeof buffer);
        if (count == 0)
            return {ZipMemberEnd::Written, QString()};
        if (count < 0)
            return Damaged(handle);
        if (count > limit - total)
            return {ZipMemberEnd::TooLarge, QString()};
        total += count;
        if (!WriteAll(fd, buffer, static_cast<std::size_t>(count)))
            return {ZipMemberEnd::WriteFailed, QString::fromLocal8Bit(std::strerror(errno))};
    }
}

}  // namespace

ZipMemberResult ExtractZipMember(int zipFd, const QString& member, int fd, qint64 limit,
                                 const std::function<void()>& idle)
{
    const std::unique_ptr<archive, ArchiveFree> handle(archive_read_new());
    if (!handle)
        return {ZipMemberEnd::Damaged, QStringLiteral("libarchive cannot start")};
    archive_read_support_format_zip(handle.get());
    // libarchive reads on from where the descriptor stands: after the download, that is its end.
    if (::lseek(zipFd, 0, SEEK_SET) != 0)
        return {ZipMemberEnd::Damaged, QString::fromLocal8Bit(std::strerror(errno))};
    if (archive_read_open_fd(handle.get(), zipFd, 64 * 1024) != ARCHIVE_OK)
        return Damaged(handle.get());
    const QByteArray wanted = member.toUtf8();
    for (;;) {
        archive_entry* entry = nullptr;
        const int next = archive_read_next_header(handle.get(), &entry);
        if (next == ARCHIVE_EOF)
            return {ZipMemberEnd::Missing, QString()};
        if (next < ARCHIVE_WARN)
            return Damaged(handle.get());
        const char* name = archive_entry_pathname(entry);
        if (name == nullptr || wanted != name || archive_entry_filetype(entry) != AE_IFREG)
            continue;
        // The size the archive announces: more than the limit is refused before any byte is written.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limit)
            return {ZipMemberEnd::TooLarge, QString()};
        return CopyData(handle.get(), fd, limit, idle);
    }
}

}  // namespace clipora
