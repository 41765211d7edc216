// clipora-probe: FFmpeg's libraries loaded once for every source a run of Clipora asks about, in a
// process of its own, so a file that breaks the demuxer takes this process down and not the
// window. Each request on standard input is a path ended by NUL; each answer is one line on
// standard output (probe/StreamFacts.h). It ends when its input ends.
#include "base/WriteAll.h"
#include "probe/RequestReader.h"
#include "probe/StreamFacts.h"

#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

int main()
{
    // FFmpeg's messages would be the only thing on standard error, and nobody reads them.
    av_log_set_level(AV_LOG_QUIET);
    clipora::RequestReader requests(STDIN_FILENO);
    while (const std::optional<QByteArray> path = requests.Next()) {
        const QByteArray line = clipora::StreamFactsLine(*path) + '\n';
        if (!clipora::WriteAll(STDOUT_FILENO, line))
            return 1;
    }
    return 0;
}
