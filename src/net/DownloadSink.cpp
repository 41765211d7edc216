/*
 * A write-only device that stores a body in memory or through a file descriptor, hashing and
 * counting it on the way. The first fault sticks: later writes fail at once.
 */
#include "net/DownloadSink.h"

#include <cerrno>
#include <unistd.h>

namespace clipora {

DownloadSink::DownloadSink(qint64 limit) : Cap(limit)
{
    open(QIODevice::WriteOnly);
}

DownloadSink::DownloadSink(int fd, qint64 limit) : Fd(fd), Cap(limit)
{
    open(QIODevice::WriteOnly);
}

QByteArray DownloadSink::Sha256Hex() const
{
    return Hash.result().toHex();
}

qint64 DownloadSink::readData(char*, qint64)
{
    return -1;
}

qint64 DownloadSink::writeData(const char* data, qint64 size)
{
    if (Problem != Fault::None)
        return -1;
    // Comparing with the room left avoids overflowing a sum. With Cap 100 and Count 90, 11 bytes
    // are refused whole.
    if (size > Cap - Count) {
        // Nothing past the limit is stored: a body that goes on for ever fills neither memory nor disk.
        Problem = Fault::TooLarge;
        return -1;
    }
    if (Fd < 0) {
        Memory.append(data, static_cast<qsizetype>(size));
    } else {
        qint64 done = 0;
        while (done < size) {
            const ssize_t written = ::write(Fd, data + done, static_cast<std::size_t>(size - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                Problem = Fault::WriteFailed;
                // A write that returns 0 sets no errno, so a full disk is reported.
                Errno = written < 0 ? errno : ENOSPC;
                return -1;
            }
            done += written;
        }
    }
    // Reached only once the whole block is stored; a block that fails partway is neither hashed
    // nor counted.
    Hash.addData(QByteArrayView(data, static_cast<qsizetype>(size)));
    Count += size;
    return size;
}

}  // namespace clipora
