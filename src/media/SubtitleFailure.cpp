#include "media/SubtitleFailure.h"

#include <QRegularExpression>

namespace clipora {

bool SubtitlesCausedFailure(const QStringList& sinceProgress, bool sawProgress)
{
    if (!sawProgress)
        return true;
    // "[Parsed_subtitles_0 @ 0x..] Unable to open ...", "Error initializing filter 'subtitles'",
    // "[Parsed_overlay_2 @ ...]", "Stream #0:2 ... Subtitle: hdmv_pgs_subtitle", "[libass] ...".
    static const QRegularExpression named(
        QStringLiteral("subtitle|parsed_overlay|'overlay'|libass|\\[0:s:\\d+\\]|\\bass\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& record : sinceProgress) {
        if (named.match(record).hasMatch())
            return true;
    }
    return false;
}

}  // namespace clipora
