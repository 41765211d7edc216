#include "ytdlp/YtDlpAdvice.h"

#include "ytdlp/YtDlp.h"

#include <QFileInfo>
#include <array>

namespace clipora {

namespace {

// What yt-dlp says, in its own words and the sites' (for the big one, the site's own reason is the
// message), when a site wants to know who is watching. Every sign-in yt-dlp raises itself ends with
// a hint naming "--cookies" ("Use --cookies-from-browser or --cookies for the authentication",
// "Use --cookies, --cookies-from-browser, --username and --password, or --netrc ..."); an older
// yt-dlp passes the site's reasons on without one.
const std::array<const char*, 14> SignInMarkers = {
    "--cookies",
    // An age check, the bot check ("you\u2019re not a bot"), a private video's "Sign in if you've
    // been granted access to this video".
    "Sign in to confirm",
    "Sign in if you've been granted access",
    "This video may be inappropriate for some users",
    "Sorry, this content is age-restricted",
    // Members of a channel only ("Join this channel to get access to members-only content like this
    // video, and other exclusive perks."; "This video is available to this channel's members on
    // level: ...").
    "members-only content",
    "Join this channel",
    "available to Music Premium members",
    // yt-dlp's own default, and the wordings of other big sites.
    "only available for registered users",
    "login required",
    "You need to log in",
    "Log in for access",
    "Log into an account that has access",
    "requiring login",
};

// The cookies chosen could not be had: the browser keeps no profile where yt-dlp looks ("could not
// find chrome cookies database in ..."), or the file is no Netscape cookies file ("Cookies file must
// be Netscape formatted, not JSON", Python's "invalid Netscape format cookies file").
const std::array<const char*, 2> UnreadableCookiesMarkers = {
    "cookies database",
    "Netscape format",
};

// The site changed how it hands out its formats or pages: an older yt-dlp reads it wrong.
const std::array<const char*, 2> CurrentYtDlpMarkers = {
    "Requested format is not available",
    "Unable to extract",
};

template <std::size_t Count>
bool Says(const QString& line, const std::array<const char*, Count>& markers)
{
    for (const char* marker : markers) {
        if (line.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

QString ShownBrowser(const CookieSource& cookies)
{
    const QString shown = BrowserShownName(cookies.Browser);
    return shown.isEmpty() ? cookies.Browser : shown;
}

// A file's name may hold anything a file system allows; the log's line holds none of its controls.
QString FileName(const CookieSource& cookies)
{
    return LogLineOf(QFileInfo(cookies.File).fileName());
}

}  // namespace

QString SignInAdvice(const CookieSource& cookies)
{
    const QString asks = QStringLiteral("The site asks who you are: ");
    switch (cookies.From) {
    case CookieSource::Kind::Browser:
        return asks + QStringLiteral("the cookies of %1 were not enough; sign in to the site in %1 and try again.")
                          .arg(ShownBrowser(cookies));
    case CookieSource::Kind::File:
        return asks + QStringLiteral("the cookies file %1 was not enough; export it again from a browser signed in "
                                     "to the site and try again.")
                          .arg(FileName(cookies));
    case CookieSource::Kind::None: break;
    }
    return asks + QStringLiteral("under Options, choose the browser you are signed in with.");
}

QString UnreadableCookiesAdvice(const CookieSource& cookies)
{
    switch (cookies.From) {
    case CookieSource::Kind::Browser:
        return QStringLiteral("The cookies of %1 could not be read: under Options, choose the browser you are "
                              "signed in with.")
            .arg(ShownBrowser(cookies));
    case CookieSource::Kind::File:
        return QStringLiteral("The cookies file %1 could not be read: export it again from a browser, as a "
                              "Netscape cookies.txt.")
            .arg(FileName(cookies));
    case CookieSource::Kind::None: break;
    }
    return QString();
}

QString YtDlpAdvice(const QString& errorLine, const CookieSource& cookies)
{
    // The cookies' own failure before a sign-in: its lines name cookies too.
    if (Says(errorLine, UnreadableCookiesMarkers) && cookies.From != CookieSource::Kind::None)
        return UnreadableCookiesAdvice(cookies);
    // The sign-in first: yt-dlp's sign-in message may name more than the sign-in.
    if (Says(errorLine, SignInMarkers))
        return SignInAdvice(cookies);
    if (Says(errorLine, CurrentYtDlpMarkers))
        return CurrentYtDlpAdvice;
    return QString();
}

}  // namespace clipora
