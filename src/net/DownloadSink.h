// Where a downloaded body goes while it arrives: into memory or into a file, with its SHA-256
// worked out on the way and a size it may not pass.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QIODevice>
#include <QString>

namespace clipora {

class DownloadSink : public QIODevice {
public:
    // Into memory; at most `limit` bytes.
    explicit DownloadSink(qint64 limit);
    // Into the open file `fd` (not taken over); at most `limit` bytes.
    DownloadSink(int fd, qint64 limit);

    enum class Fault { None, TooLarge, WriteFailed };

    Fault Failure() const { return Problem; }
    int WriteError() const { return Errno; }   // errno of a failed write
    qint64 Written() const { return Count; }
    qint64 Limit() const { return Cap; }
    const QByteArray& Bytes() const { return Memory; }   // what went into memory
    QByteArray Sha256Hex() const;                        // lower-case hexadecimal digits

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    int Fd = -1;
    qint64 Cap;
    qint64 Count = 0;
    Fault Problem = Fault::None;
    int Errno = 0;
    QByteArray Memory;
    QCryptographicHash Hash{QCryptographicHash::Sha256};
};

}  // namespace clipora
