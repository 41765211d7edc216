// The log of a transfer: the HTTP client's status lines and the transfer line rewritten in place
// with the share done and the time left, for the page fetch, the stream download and yt-dlp's
// download alike.
#pragma once

#include "stages/JobLog.h"
#include "media/ProgressEstimate.h"

#include <QString>
#include <cstdint>

namespace clipora {

class HttpTransfer;

class TransferLog {
public:
    TransferLog(JobLog& log, ProgressEstimate::Clock clock) : Log(log), Estimate(std::move(clock)) {}

    // The client's events of `transfer` go to the log.
    void Follow(HttpTransfer& transfer);

    void IdHTTPStatus(const QString& AStatusText);
    void IdHTTPWorkBegin(std::int64_t AWorkCountMax);
    void IdHTTPWork(std::int64_t AWorkCount);
    // The answer's body was not read at all (it is no page): the line gives its announced length
    // and that none of it came, with no share, as nothing more of it is coming.
    void ShowUnreadBody();

    // The transfer line, with the share done and the time left while a known total is still coming.
    QString ShownTransferLine(std::int64_t received, std::uint64_t total);
    // A transfer line of yt-dlp's: the first is appended below "Downloading with yt-dlp ...", the
    // later ones replace it.
    void ShowToolTransfer(std::int64_t received, std::uint64_t total);
    void Restart() { Estimate.Restart(); }

private:
    // The transfer line of the client's request, in place of the last line once the job has
    // written one.
    void ShowLine(const QString& line);

    JobLog& Log;
    ProgressEstimate Estimate;
    std::uint64_t ContentLength = 0;
    bool ToolLineShown = false;
};

}  // namespace clipora
