// Picks the video id, the token and the title out of the lines of a watch page.
#pragma once

#include <QString>
#include <QStringList>

namespace clipora {

struct WatchPageInfo {
    QString VideoId;
    QString VideoToken;
    QString VideoTitle;

    bool operator==(const WatchPageInfo&) const = default;
};

// Splits a page body into lines at CR LF, lone CR and lone LF; the text ends at its first NUL,
// and a break at the very end adds no empty line.
QStringList SplitPageLines(const QString& text);

// Runs both passes over the lines, filling only fields of `info` that are still empty.
// `sitePrefix` is the scheme and host in small letters, e.g. "https://www.youtube.com".
void AnalyseWatchPage(const QStringList& lines, const QString& sitePrefix, WatchPageInfo& info);

}  // namespace clipora
