// A row of a tool fetch's table of failures: what the test changes of the published release or of
// the request before the fetch, and the line that then ends the fetch's log. The rows that every
// fetch meets alike, whichever tool it fetches, are made here: a file not found, the transfer cut
// or stalled, a body announced larger than any fetch takes.
#pragma once

#include "support/ReleaseServer.h"
#include "tools/ToolFetch.h"

#include <QString>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace clipora::test {

// `Arrangement` is what a row may change: its `Server` and its `Request` at least, and whatever
// else the tool's fetch has (a signing key, say).
template <typename Arrangement>
struct FetchFailureCase {
    const char* Name;
    std::function<void(Arrangement& a)> Arrange;
    QString Line;   // the log's last line, or its start when it ends with "*"
};

template <typename Arrangement>
void PrintTo(const FetchFailureCase<Arrangement>& c, std::ostream* out)
{
    *out << c.Name;
}

// Whether `line` is the one `expected` names: the same line, or where `expected` ends with "*" one
// that begins as it does (the rest is the transport's own words).
inline ::testing::AssertionResult LineIs(const QString& line, const QString& expected)
{
    const bool same = expected.endsWith('*') ? line.startsWith(expected.chopped(1)) : line == expected;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the line is \"" << line.toStdString() << "\", not \""
                                         << expected.toStdString() << "\"";
}

// The release's file at `path` on the server is not there; `failure` is how the failure line
// begins up to the file's name ("Can't download yt-dlp: SHA2-256SUMS").
template <typename Arrangement>
FetchFailureCase<Arrangement> FileNotFound(const char* name, const std::string& path, const QString& failure)
{
    return {name, [path](Arrangement& a) { a.Server.SetFault(path, ServedFault::NotFound); },
            failure + ": HTTP/1.1 404 Not Found."};
}

// The transfer of the file at `path` breaks off, stalls past a stall limit of a second, or
// announces a body larger than any fetch takes, which is refused before it is read.
template <typename Arrangement>
std::vector<FetchFailureCase<Arrangement>> TransferFailures(const std::string& path, const QString& failure)
{
    return {
        {"TransferCut", [path](Arrangement& a) { a.Server.SetFault(path, ServedFault::Cut); }, failure + ": *"},
        {"TransferStalled",
         [path](Arrangement& a) {
             a.Server.SetFault(path, ServedFault::Stall);
             a.Request.StallTimeout = std::chrono::seconds(1);
         },
         failure + ": No data received for 1000 ms."},
        {"HugeBodyAnnounced", [path](Arrangement& a) { a.Server.SetFault(path, ServedFault::HugeAnnounced); },
         failure + " is larger than 200 MB."},
    };
}

}  // namespace clipora::test
