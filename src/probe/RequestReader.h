// The questions on standard input: each is two netstrings (base/Netstring.h), the readers that may
// open the source (a list as libavformat's format_whitelist takes it) and then the source's path,
// so that a path may hold any byte, a newline too, and no byte of it can start another question.
#pragma once

#include "base/Netstring.h"

#include <QByteArray>
#include <optional>

namespace clipora {

struct ProbeRequest {
    QByteArray Formats;
    QByteArray Path;
};

class RequestReader {
public:
    explicit RequestReader(int fd) : Fd(fd) {}
    // The next question, waiting for it; nothing once the input has ended (a question cut off by the
    // end is none) or is out of step (OutOfStep).
    std::optional<ProbeRequest> Next();
    // The input held something other than questions: no later byte can be trusted to start one.
    bool OutOfStep() const { return Fields.Broken(); }

private:
    std::optional<QByteArray> NextField();

    int Fd;
    NetstringReader Fields;
    bool Ended = false;
};

}  // namespace clipora
