/*
 * Feeds the descriptor's bytes in chunks to the netstring decoder and pairs the fields it yields
 * into requests.
 */
#include "probe/RequestReader.h"

#include <cerrno>
#include <unistd.h>

namespace clipora {

std::optional<QByteArray> RequestReader::NextField()
{
    for (;;) {
        // One read may bring several fields, so those already fed go out before another read,
        // which could block.
        if (std::optional<QByteArray> field = Fields.Next())
            return field;
        if (Ended || Fields.Broken())
            return std::nullopt;
        char chunk[4096];
        const ssize_t count = ::read(Fd, chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR)
            continue;
        // A read error ends the input for good, just as end of file does.
        if (count <= 0)
            Ended = true;
        else
            Fields.Feed(QByteArray(chunk, count));
    }
}

std::optional<ProbeRequest> RequestReader::Next()
{
    std::optional<QByteArray> formats = NextField();
    if (!formats)
        return std::nullopt;
    std::optional<QByteArray> path = NextField();
    if (!path)
        return std::nullopt;
    return ProbeRequest{std::move(*formats), std::move(*path)};
}

}  // namespace clipora
