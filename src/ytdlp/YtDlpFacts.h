// What a yt-dlp says about itself (its release, whether it takes a JavaScript runtime), asked
// once per program run for each file, since every question starts a Python program.
#pragma once

#include <QDate>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace clipora {

struct YtDlpFacts {
    QString VersionLine;             // the first line of its --version; empty when it gave none
    std::optional<QDate> Release;    // the date in that line
    bool KnowsJsRuntimes = false;    // its --help lists --js-runtimes

    bool operator==(const YtDlpFacts&) const = default;
};

class YtDlpFactsCache {
public:
    // Each question may take at most `timeLimit`, as the prober does.
    explicit YtDlpFactsCache(std::chrono::milliseconds timeLimit = std::chrono::milliseconds{10000})
        : TimeLimit(timeLimit) {}

    // The facts of the yt-dlp at `path`: asked (`--version`, then `--help`) the first time, and
    // again only when the file at `path` is another one than when it was asked (a new copy put
    // in its place). A tool that does not answer in time gives empty facts, which are kept too.
    // `idle` is called while a question runs; an exception from it ends the question and goes on
    // to the caller. May be called from any thread.
    YtDlpFacts Facts(const QString& path, const std::function<void()>& idle = {});

    // The facts already known for the file at `path`, asking nothing.
    std::optional<YtDlpFacts> Known(const QString& path) const;

private:
    struct Entry {
        QString Identity;
        YtDlpFacts Facts;
    };

    std::chrono::milliseconds TimeLimit;
    mutable std::mutex Lock;
    std::map<QString, Entry> Entries;
};

}  // namespace clipora
