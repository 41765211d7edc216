// What a person can do about a failed yt-dlp run, read from its last error line.
#pragma once

#include "ytdlp/CookieSource.h"

#include <QString>

namespace clipora {

inline const QString CurrentYtDlpAdvice = QStringLiteral(
    "This site now needs a current yt-dlp: let Clipora download it when it offers (once per start), "
    "or put a current yt-dlp next to the program.");

// The advice when the site wants to know who is watching (a sign-in, an age check, members only):
// to choose a browser under Options; with one chosen, to sign in to the site in it; with a cookies
// file chosen, to export it again. `cookies` is the user's own choice, as Options keep it (the
// file's name is the user's file's, not the copy a job hands yt-dlp).
QString SignInAdvice(const CookieSource& cookies);

// The advice when yt-dlp could not read the cookies chosen (the browser has no profile where yt-dlp
// looks, the file is no Netscape cookies file); empty without a choice.
QString UnreadableCookiesAdvice(const CookieSource& cookies);

// The advice line for yt-dlp's last error line, given the cookies the run presented; empty when the
// line is about nothing a person can mend this way.
QString YtDlpAdvice(const QString& errorLine, const CookieSource& cookies = {});

}  // namespace clipora
