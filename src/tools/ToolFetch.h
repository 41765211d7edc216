// Fetching a current yt-dlp and deno from their publishers into Clipora's own tool folder, checked
// before anything of it is run or put in place. Each fetch blocks until it is done and is meant to
// run on a worker thread; it reports through plain callbacks on that thread and touches no window.
#pragma once

#include "tools/SignatureCheck.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace clipora {

inline const QString DefaultYtDlpReleases = QStringLiteral("https://github.com/yt-dlp/yt-dlp/releases/latest/download/");
inline const QString DefaultDenoReleases = QStringLiteral("https://github.com/denoland/deno/releases/latest/download/");
inline const QString DenoArchiveName = QStringLiteral("deno-x86_64-unknown-linux-gnu.zip");
// yt-dlp is a few megabytes, deno's zip a few dozen: a body past this is no release of theirs.
inline constexpr qint64 ToolDownloadLimit = 200LL * 1024 * 1024;
// deno unpacked is somewhat over 100 MB.
inline constexpr qint64 DenoUnpackedLimit = 400LL * 1024 * 1024;

struct ToolFetchRequest {
    // The address of the folder the release files are in (DefaultYtDlpReleases or
    // DefaultDenoReleases, or a mirror from the settings); a missing "/" at its end is added. It
    // and every redirect of a download must be https, or plain http to this computer itself
    // (ToolDownloadPolicy).
    QString Releases;
    // Clipora's own tool folder (OwnToolFolder), ending in "/"; made (private to the user) when
    // missing. One that is there but not trusted (ToolFolderTrust) fails the fetch at once.
    QString TargetFolder;
    // yt-dlp only: the keyring with yt-dlp's release key (ReleaseKeyringPath), the key that must
    // have signed, and the verifier.
    QString Keyring;
    QString Fingerprint = YtDlpReleaseFingerprint;
    QString Gpgv = DefaultGpgv;
    std::chrono::milliseconds ConnectTimeout{30000};
    std::chrono::milliseconds StallTimeout{60000};   // no byte for this long fails the download
    qint64 DownloadLimit = ToolDownloadLimit;         // the most one download may bring
    qint64 UnpackedLimit = DenoUnpackedLimit;         // deno only: the most the program may unpack to
    std::chrono::milliseconds ToolTimeLimit{10000};   // each run of gpgv and of the new tool's --version
};

struct ToolFetchEvents {
    std::function<void(const QString& line)> Append;        // a new line in the log
    std::function<void(const QString& line)> ReplaceLast;   // the transfer line, rewritten
};

enum class ToolFetchOutcome {
    Installed,   // a new copy is in place: "... is ready."
    UpToDate,    // our copy already is the current release; nothing but the checksums was fetched
    Failed,      // one line said why; nothing was installed, an earlier copy is as it was
    Cancelled,   // `cancelled` was set; nothing was installed and nothing of the fetch is left
};

struct ToolFetchResult {
    ToolFetchOutcome Outcome = ToolFetchOutcome::Failed;
    QString Path;      // our copy (Installed, UpToDate)
    QString Version;   // Installed: what the new copy says it is ("2026.12.01", "2.9.6")
};

// The request for yt-dlp: its publisher's address unless `releases` (the setting) names a mirror,
// the keyring next to the program in `appFolder`, the other fields at their defaults.
ToolFetchRequest YtDlpFetchRequest(const QString& appFolder, const QString& ownToolFolder,
                                   const std::optional<QString>& releases);
// The same for deno, with `denoReleases` (the setting).
ToolFetchRequest DenoFetchRequest(const QString& ownToolFolder, const std::optional<QString>& denoReleases);

// yt-dlp: SHA2-256SUMS and its signature by yt-dlp's release key (checked with gpgv), then the
// platform-independent "yt-dlp" whose SHA-256 must be the listed one, installed as
// TargetFolder + "yt-dlp" unless its version is older than that of the copy there. Logs
// "Downloading yt-dlp ...", the transfer line, and "yt-dlp <version> is ready." or "yt-dlp is up
// to date." or the one line of a failure.
ToolFetchResult FetchYtDlp(const ToolFetchRequest& request, const ToolFetchEvents& events,
                           const std::atomic<bool>& cancelled);

// deno: DenoArchiveName, whose SHA-256 must be the one of its ".sha256sum", unpacked (only its
// "deno") as TargetFolder + "deno"; TargetFolder + "deno.sha256" remembers what was installed so
// that an unchanged release is not fetched again. Logs as FetchYtDlp does.
ToolFetchResult FetchDeno(const ToolFetchRequest& request, const ToolFetchEvents& events,
                          const std::atomic<bool>& cancelled);

}  // namespace clipora
