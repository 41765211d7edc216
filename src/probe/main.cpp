// clipora-probe: FFmpeg's libraries loaded once for every source a run of Clipora asks about, in a
// process of its own, so a file that breaks the demuxer takes this process down and not the
// window. Each question on standard input names the readers that may open the source and its path
// (probe/RequestReader.h); each answer is one line on descriptor 3 (probe/StreamFacts.h), the pipe
// Clipora reads answers from, which nothing else in this process writes to: standard output goes
// to /dev/null, so whatever a library prints there cannot pass for an answer or shift the next
// one. It ends when its input ends, and with 2 when its input is out of step.
#include "base/WriteAll.h"
#include "probe/RequestReader.h"
#include "probe/StreamFacts.h"

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int AnswerFd = 3;

// Standard output onto /dev/null, and the answers' pipe kept from anything this process might
// start.
bool SetUpOutputs()
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0)
        return false;
    if (null != STDOUT_FILENO)
        ::close(null);
    return ::fcntl(AnswerFd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

int main()
{
    if (!SetUpOutputs())
        return 1;
    // FFmpeg's messages would be the only thing on standard error, and nobody reads them.
    av_log_set_level(AV_LOG_QUIET);
    clipora::RequestReader requests(STDIN_FILENO);
    while (const std::optional<clipora::ProbeRequest> request = requests.Next()) {
        const QByteArray line = clipora::StreamFactsLine(request->Path, request->Formats) + '\n';
        if (!clipora::WriteAll(AnswerFd, line))
            return 1;
    }
    return requests.OutOfStep() ? 2 : 0;
}
