// What a person can do about a failed yt-dlp run, read from its last error line.
#pragma once

#include <QString>

namespace clipora {

inline const QString CurrentYtDlpAdvice = QStringLiteral(
    "This site now needs a current yt-dlp: let Clipora download it when it offers (once per start), "
    "or put a current yt-dlp next to the program.");
inline const QString SignInAdvice =
    QStringLiteral("This video needs a signed-in browser; yt-dlp's --cookies-from-browser is not supported here.");

// The advice line for yt-dlp's last error line; empty when the line is about nothing a person
// can mend this way.
QString YtDlpAdvice(const QString& errorLine);

}  // namespace clipora
