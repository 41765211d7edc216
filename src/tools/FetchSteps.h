// The steps FetchYtDlp and FetchDeno share: the downloads with their checks of size, stall and
// cancel, the one line a failure ends with, and running the new copy once before it is put in place.
#pragma once

#include "net/HttpPolicy.h"
#include "tools/ToolFetch.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace clipora {

class HttpClient;
class DownloadSink;

// Thrown by a step to end the fetch with `Line` in the log and nothing installed.
struct ToolFetchFailure {
    QString Line;
};

// Thrown when the fetch was cancelled.
struct ToolFetchCancel {};

// The most a checksum list or signature may be.
inline constexpr qint64 SmallFileLimit = 1024 * 1024;

// What the downloads of a fetch may ask for: a program that is run later comes over https alone,
// at every step of its redirects; plain http only from this computer itself (a local mirror, the
// tests' servers).
HttpPolicy ToolDownloadPolicy();

// A size for a failure line: "200 MB" for whole megabytes, else in bytes.
QString SizeText(qint64 bytes);

// "Can't download <tool>: <reason>." (a reason's own final "." is not doubled).
QString CantDownloadLine(const QString& tool, const QString& reason);

// One fetch of one tool.
class ToolFetchRun {
public:
    ToolFetchRun(QString tool, const ToolFetchRequest& request, const ToolFetchEvents& events,
                 const std::atomic<bool>& cancelled);
    ~ToolFetchRun();

    const ToolFetchRequest& Request() const { return Req; }
    void Log(const QString& line) const;
    // Throws ToolFetchCancel once the fetch was cancelled.
    void CheckCancelled() const;
    std::function<void()> Idle() const;
    // Throws ToolFetchFailure for `reason`.
    [[noreturn]] void Fail(const QString& reason) const;

    // Fails when the target folder is there but not trusted (ToolFolderTrust): nothing is fetched
    // for a folder whose copies would not be used.
    void RefuseUntrustedTarget() const;
    // Makes the target folder when it is missing, each new level private to the user, and fails
    // unless it is then a trusted folder.
    void MakeTargetFolder() const;
    // A small release file (a checksum list, a signature), into memory.
    QByteArray GetSmall(const QString& fileName);
    // A release file into the open file `fd`, with the transfer line; gives its SHA-256.
    QByteArray GetToFile(const QString& fileName, int fd);
    // Runs `program --version` within the time limit: its standard output, or a failure.
    QString VersionOutput(const QString& program) const;
    // The same for the copy a new one would replace: empty when there is none or it does not run.
    QString ReplacedVersionOutput(const QString& program) const;

private:
    void Get(const QString& fileName, DownloadSink& sink, bool showTransfer);

    QString Tool;
    const ToolFetchRequest& Req;
    const ToolFetchEvents& Events;
    const std::atomic<bool>& Cancelled;
    std::unique_ptr<HttpClient> Client;
};

// Runs `steps` (which take the run and give the result) and turns a failure into its log line and
// a cancel into the Cancelled result.
ToolFetchResult RunToolFetch(const QString& tool, const ToolFetchRequest& request, const ToolFetchEvents& events,
                             const std::atomic<bool>& cancelled,
                             const std::function<ToolFetchResult(ToolFetchRun& run)>& steps);

// Renews the modification time of our copy at `path`, which counts as when it was last checked.
void MarkChecked(const QString& path);

}  // namespace clipora
