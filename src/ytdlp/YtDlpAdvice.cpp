#include "ytdlp/YtDlpAdvice.h"

#include <array>

namespace clipora {

namespace {

struct AdviceRow {
    const char* Marker;   // as yt-dlp words it
    const QString* Advice;
};

// The site asks for a signed-in visitor: only a browser's cookies would help. Rows are tried in
// order, so these come first: yt-dlp's sign-in message names "--cookies" and may name more.
const std::array<AdviceRow, 4> AdviceTable = {{
    {"Sign in to confirm", &SignInAdvice},
    {"--cookies", &SignInAdvice},
    // The site changed how it hands out its formats or pages: an older yt-dlp reads it wrong.
    {"Requested format is not available", &CurrentYtDlpAdvice},
    {"Unable to extract", &CurrentYtDlpAdvice},
}};

}  // namespace

QString YtDlpAdvice(const QString& errorLine)
{
    for (const AdviceRow& row : AdviceTable) {
        if (errorLine.contains(QLatin1String(row.Marker)))
            return *row.Advice;
    }
    return QString();
}

}  // namespace clipora
