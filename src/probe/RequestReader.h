// The requests on standard input, each a path ended by a NUL byte: a path may hold any other
// byte, a newline too.
#pragma once

#include <QByteArray>
#include <optional>

namespace clipora {

class RequestReader {
public:
    explicit RequestReader(int fd) : Fd(fd) {}
    // The next path, waiting for it; nothing once the input has ended (a path cut off by the end
    // is no request).
    std::optional<QByteArray> Next();

private:
    int Fd;
    QByteArray Buffer;
    bool Ended = false;
};

}  // namespace clipora
