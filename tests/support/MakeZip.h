// Zips made for a test as a publisher makes them, written with libarchive.
#pragma once

#include <QByteArray>

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <vector>

namespace clipora::test {

struct ZipEntry {
    std::string Path;
    QByteArray Content;
    unsigned Type = AE_IFREG;
};

inline QByteArray MakeZip(const std::vector<ZipEntry>& entries)
{
    QByteArray buffer(1024 * 1024 + 64 * 1024, '\0');
    for (const ZipEntry& entry : entries)
        buffer.resize(buffer.size() + entry.Content.size());
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    size_t used = 0;
    archive_write_open_memory(writer, buffer.data(), static_cast<size_t>(buffer.size()), &used);
    for (const ZipEntry& entry : entries) {
        archive_entry* header = archive_entry_new();
        archive_entry_set_pathname(header, entry.Path.c_str());
        archive_entry_set_filetype(header, entry.Type);
        archive_entry_set_perm(header, 0755);
        archive_entry_set_size(header, entry.Type == AE_IFREG ? entry.Content.size() : 0);
        archive_write_header(writer, header);
        if (entry.Type == AE_IFREG)
            archive_write_data(writer, entry.Content.constData(), static_cast<size_t>(entry.Content.size()));
        archive_entry_free(header);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    buffer.resize(static_cast<qsizetype>(used));
    return buffer;
}

}  // namespace clipora::test
