// Whose cookies yt-dlp presents to a site that wants to know who is watching: none, those of a
// browser the user is signed in with, or those of a cookies file (Netscape's cookies.txt) the user
// exported. The choice is the user's, kept as one line of text in the settings file.
#pragma once

#include <QString>
#include <QStringList>

namespace clipora {

struct CookieSource {
    enum class Kind { None, Browser, File };
    Kind From = Kind::None;
    QString Browser;   // for Browser: its name as yt-dlp spells it, one of CookieBrowsers()
    QString File;      // for File: the cookies file's absolute path

    bool operator==(const CookieSource&) const = default;
};

CookieSource BrowserCookies(const QString& browser);
CookieSource FileCookies(const QString& file);

// The browsers yt-dlp reads cookies from on Linux, as it spells them, in the order the Options
// dialog offers them.
const QStringList& CookieBrowsers();

// A browser's name as a person reads it ("Firefox" for "firefox"); empty for a name that is none of
// CookieBrowsers().
QString BrowserShownName(const QString& browser);

// The choice kept as `stored`: empty for none, a browser's name (in any letter case), or an absolute
// path. Anything else (another word, a relative path, a path holding a NUL, a CR or a LF, a browser
// with yt-dlp's profile or keyring suffixes) reads as none, so no stored text ever reaches yt-dlp's
// command but as one of these. Blanks and control characters at its ends do not count. The file is
// not looked at.
CookieSource CookieSourceOf(const QString& stored);

// The text CookieSourceOf reads back as `source`.
QString StoredText(const CookieSource& source);

}  // namespace clipora
