#include "ytdlp/CookieSource.h"

#include "base/Text.h"

#include <QDir>
#include <array>
#include <utility>

namespace clipora {

namespace {

// yt-dlp's names of the browsers whose cookies it reads on Linux (Safari's it reads on a Mac only).
const std::array<std::pair<const char*, const char*>, 7> Browsers = {{
    {"firefox", "Firefox"},
    {"chromium", "Chromium"},
    {"chrome", "Chrome"},
    {"brave", "Brave"},
    {"edge", "Edge"},
    {"opera", "Opera"},
    {"vivaldi", "Vivaldi"},
}};

}  // namespace

CookieSource BrowserCookies(const QString& browser)
{
    return {CookieSource::Kind::Browser, browser, QString()};
}

CookieSource FileCookies(const QString& file)
{
    return {CookieSource::Kind::File, QString(), file};
}

const QStringList& CookieBrowsers()
{
    static const QStringList names = [] {
        QStringList list;
        for (const auto& [name, shown] : Browsers)
            list.append(QString::fromLatin1(name));
        return list;
    }();
    return names;
}

QString BrowserShownName(const QString& browser)
{
    for (const auto& [name, shown] : Browsers) {
        if (browser == QLatin1String(name))
            return QString::fromLatin1(shown);
    }
    return QString();
}

CookieSource CookieSourceOf(const QString& stored)
{
    const QString text = TrimControls(stored);
    // A path first: "/firefox" is a file, whatever its name. No file has a NUL in its name, and
    // one with a line break in it would be written back to the settings file as another path (a
    // value is one line there): what holds either is damage, and names no file.
    if (text.startsWith(u'/') && QDir::isAbsolutePath(text)) {
        const bool damaged = text.contains(QChar(u'\0')) || text.contains(u'\r') || text.contains(u'\n');
        return damaged ? CookieSource() : FileCookies(text);
    }
    const QString word = AsciiLower(text);
    if (CookieBrowsers().contains(word))
        return BrowserCookies(word);
    return {};
}

QString StoredText(const CookieSource& source)
{
    CookieSource kept;
    switch (source.From) {
    case CookieSource::Kind::None: return QString();
    case CookieSource::Kind::Browser: kept = BrowserCookies(source.Browser); break;
    case CookieSource::Kind::File: kept = FileCookies(source.File); break;
    }
    // A source no stored text stands for is kept as none, as it would be read.
    const QString text = kept.From == CookieSource::Kind::Browser ? kept.Browser : kept.File;
    return CookieSourceOf(text) == kept ? text : QString();
}

}  // namespace clipora
