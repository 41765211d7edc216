/*
 * Decides whether a job goes on with the tools found, asks the user or fetches at once, and words
 * the question. The functions keep no state: the caller passes in the current time and the
 * remembered answers. Due holds the one rule of age, used for yt-dlp and deno alike, and
 * LastChecked reads the time it is measured against from the file itself.
 */
#include "tools/UpdateOffer.h"

#include "ytdlp/ToolVersions.h"

#include <QFileInfo>

namespace clipora {

namespace {

bool Due(const std::optional<QDateTime>& checked, const QDateTime& now)
{
    // The bound is exclusive: at 7 days, exactly 604800 seconds is not yet due and 604801 is. A
    // copy without a recorded time is due at once.
    return !checked || checked->secsTo(now) > qint64(OwnCopyRefreshDays) * 24 * 60 * 60;
}

}  // namespace

ToolUpdateStep DecideToolUpdate(const ToolUpdateSituation& situation)
{
    const FoundTool& ytDlp = situation.YtDlp;
    if (ytDlp.Origin == ToolOrigin::NextToProgram)
        return ToolUpdateStep::None;
    // The test for a missing release stands before IsStaleRelease, so the optional is dereferenced
    // only when it holds a date.
    const bool outdated = ytDlp.Origin == ToolOrigin::None || !situation.Release ||
                          IsStaleRelease(*situation.Release, situation.Now.date());
    if (situation.UpdateRemembered) {
        const bool ownCopyDue = ytDlp.Origin == ToolOrigin::OwnCopy && Due(situation.OwnCopyChecked, situation.Now);
        return outdated || ownCopyDue ? ToolUpdateStep::Fetch : ToolUpdateStep::None;
    }
    return outdated && !situation.AskedThisRun ? ToolUpdateStep::Ask : ToolUpdateStep::None;
}

bool DenoWanted(const FoundTool& deno, const std::optional<QDateTime>& ownCopyChecked, const QDateTime& now)
{
    return deno.Origin == ToolOrigin::None || (deno.Origin == ToolOrigin::OwnCopy && Due(ownCopyChecked, now));
}

std::optional<QDateTime> LastChecked(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.lastModified();
}

QString UpdateOfferText(bool ytDlpFound, const std::optional<QDate>& release, bool denoFound)
{
    QString text;
    if (!ytDlpFound) {
        text = QStringLiteral("Clipora needs yt-dlp to read this page. ");
    } else {
        text = release ? QStringLiteral("The yt-dlp on this computer is from %1. ").arg(release->toString(Qt::ISODate))
                       : QStringLiteral("The yt-dlp on this computer does not tell how old it is. ");
        text += QStringLiteral("Video sites change often, and an old yt-dlp usually fails. ");
    }
    return text + (denoFound ? QStringLiteral("Download the current yt-dlp from its publisher now?")
                             : QStringLiteral("Download the current yt-dlp and deno from their publishers now (about 45 MB)?"));
}

}  // namespace clipora
