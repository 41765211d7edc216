// What the outside tools say about themselves: a yt-dlp's release date and whether it takes a
// JavaScript runtime, a deno's version number.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace clipora {

// yt-dlp's own rule: a release older than this many days is outdated.
inline constexpr int YtDlpStaleDays = 90;

// The first line of a tool's output that holds anything, trimmed, fit for the log.
QString FirstLineOf(const QString& output);

// The release date in what `yt-dlp --version` prints: "YYYY.MM.DD", maybe followed by more
// (".1", ".232912", "-nightly"). Nothing when the output does not start with such a date.
std::optional<QDate> YtDlpReleaseDate(const QString& versionOutput);

// Whether the yt-dlp whose --version says `offered` is an older release than the one that says
// `current`: their leading numbers ("2026.12.01", "2025.11.12.232912") compared one by one, a
// version that is a shorter start of the other being the older. False when either has no number.
bool IsOlderYtDlp(const QString& offered, const QString& current);

// Whether a yt-dlp of `release` is older than YtDlpStaleDays on `today`.
bool IsStaleRelease(const QDate& release, const QDate& today);

// Whether `yt-dlp --help` lists the option that names a JavaScript runtime (--js-runtimes; from
// the release of 2025.11.12 on).
bool KnowsJsRuntimes(const QString& helpText);

// The number in the first line of `deno --version` ("deno 2.9.6 (stable, ...)" gives "2.9.6");
// empty when that line is not of this form.
QString DenoVersionOf(const QString& versionOutput);

}  // namespace clipora
