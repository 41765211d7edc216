#include "app/Settings.h"

#include "app/IniFile.h"
#include "base/Languages.h"
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace clipora {

namespace {

const QString Section = QStringLiteral("convert");
const QString FolderKey = QStringLiteral("folder");
const QString InputKey = QStringLiteral("input");
const QString SiteKey = QStringLiteral("site");
const QString PlaylistLimitKey = QStringLiteral("playlistlimit");
const QString ParallelKey = QStringLiteral("parallel");

const QString YtDlpSection = QStringLiteral("yt-dlp");
const QString UpdateKey = QStringLiteral("update");
const QString ReleasesKey = QStringLiteral("releases");
const QString DenoReleasesKey = QStringLiteral("denoreleases");

const QString OptionsSection = QStringLiteral("options");
const QString SoundKey = QStringLiteral("sound");
const QString SubtitlesKey = QStringLiteral("subtitles");
const QString SubtitleLanguageKey = QStringLiteral("subtitlelanguage");
const QString EvenLoudnessKey = QStringLiteral("evenloudness");
const QString CookiesKey = QStringLiteral("cookies");

// The words are in lower case because SubtitleModeOf lower-cases what it reads before comparing,
// so " Always " matches "always". The first entry is also what SubtitleWord gives for a mode that
// is not listed, so the order matters.
const std::array<std::pair<SubtitleMode, const char*>, 3> SubtitleWords = {{
    {SubtitleMode::Foreign, "foreign"},
    {SubtitleMode::Always, "always"},
    {SubtitleMode::Never, "never"},
}};

QString SubtitleWord(SubtitleMode mode)
{
    for (const auto& [known, word] : SubtitleWords) {
        if (known == mode)
            return QString::fromLatin1(word);
    }
    return QString::fromLatin1(SubtitleWords.front().second);
}

// Letter case does not count, as for the file's section and key names.
SubtitleMode SubtitleModeOf(const QString& word, SubtitleMode fallback)
{
    const QString wanted = AsciiLower(TrimControls(word));
    for (const auto& [mode, known] : SubtitleWords) {
        if (wanted == QLatin1String(known))
            return mode;
    }
    return fallback;
}

std::optional<QString> Address(const IniFile& ini, const QString& key)
{
    const std::optional<QString> value = ini.ReadString(YtDlpSection, key);
    if (!value)
        return std::nullopt;
    // Unlike the site, an address keeps its letter case, since the path in a URL can depend on it.
    const QString cleaned = TrimControls(*value);
    return cleaned.isEmpty() ? std::nullopt : std::optional<QString>(cleaned);
}

// A whole number above the maximum stays a wish for as many as there may be, even past what an
// int holds: IniFile reads such a number as none, and digits that it did not read as a number
// above 0 are one.
int PlaylistLimitOf(const IniFile& ini)
{
    if (const int limit = ini.ReadInteger(Section, PlaylistLimitKey, 0); limit > 0)
        return std::min(limit, MaxPlaylistLimit);
    const QString text = TrimControls(ini.ReadString(Section, PlaylistLimitKey, QString()));
    const QStringView digits = text.startsWith(u'+') ? QStringView(text).mid(1) : QStringView(text);
    const bool allDigits =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const bool aboveZero = std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != u'0'; });
    return allDigits && aboveZero ? MaxPlaylistLimit : StoredSettings().PlaylistLimit;
}

void WriteMediaKeys(IniFile& ini, const MediaOptions& options)
{
    ini.WriteString(OptionsSection, SoundKey, LanguageCode(options.Sound));
    ini.WriteString(OptionsSection, SubtitlesKey, SubtitleWord(options.Subtitles));
    ini.WriteString(OptionsSection, SubtitleLanguageKey, LanguageCode(options.SubtitleLanguage));
    ini.WriteInteger(OptionsSection, EvenLoudnessKey, options.EvenLoudness ? 1 : 0);
}

}  // namespace

StoredSettings ReadStoredSettings(const QString& path)
{
    StoredSettings settings;
    try {
        const IniFile ini(path);
        settings.Folder = ini.ReadString(Section, FolderKey, QString());
        settings.PageInput = ini.ReadInteger(Section, InputKey, 0) != 0;
        if (const std::optional<QString> site = ini.ReadString(Section, SiteKey)) {
            const QString cleaned = AsciiLower(TrimControls(*site));
            if (!cleaned.isEmpty())
                settings.Site = cleaned;
        }
        settings.PlaylistLimit = PlaylistLimitOf(ini);
        settings.Parallel = std::max(ini.ReadInteger(Section, ParallelKey, 0), 0);
    } catch (...) {
        // An unreadable settings file leaves the window as it was built.
    }
    return settings;
}

void WriteStoredSettings(const QString& path, const QString& folder, bool openSelected, bool pageSelected)
{
    IniFile ini(path);
    ini.WriteString(Section, FolderKey, folder);
    // With neither flag set the stored input kind stays as it is; with both, the second write wins
    // and 1 is stored.
    if (openSelected)
        ini.WriteInteger(Section, InputKey, 0);
    if (pageSelected)
        ini.WriteInteger(Section, InputKey, 1);
    ini.Save();
}

YtDlpSettings ReadYtDlpSettings(const QString& path)
{
    YtDlpSettings settings;
    try {
        const IniFile ini(path);
        settings.UpdateRemembered = ini.ReadInteger(YtDlpSection, UpdateKey, 0) != 0;
        settings.Releases = Address(ini, ReleasesKey);
        settings.DenoReleases = Address(ini, DenoReleasesKey);
    } catch (...) {
        // An unreadable settings file means: nothing remembered, the publishers' own addresses.
    }
    return settings;
}

void RememberYtDlpUpdates(const QString& path)
{
    IniFile ini(path);
    ini.WriteInteger(YtDlpSection, UpdateKey, 1);
    ini.Save();
}

MediaOptions ReadMediaOptions(const QString& path)
{
    MediaOptions options;
    try {
        const IniFile ini(path);
        // A code that names no language gives the empty one, which is the key's default.
        options.Sound = LanguageCode(ini.ReadString(OptionsSection, SoundKey, QString()));
        // The mode the struct starts with doubles as the fallback, so the default is set in
        // MediaOptions alone.
        options.Subtitles = SubtitleModeOf(ini.ReadString(OptionsSection, SubtitlesKey, QString()), options.Subtitles);
        options.SubtitleLanguage = LanguageCode(ini.ReadString(OptionsSection, SubtitleLanguageKey, QString()));
        // A 2 reads as off here, whereas the "update" key takes any integer but 0 as yes.
        options.EvenLoudness = ini.ReadInteger(OptionsSection, EvenLoudnessKey, 0) == 1;
    } catch (...) {
        // An unreadable settings file means: every job as it would be without the dialog.
    }
    return options;
}

void WriteMediaOptions(const QString& path, const MediaOptions& options)
{
    IniFile ini(path);
    WriteMediaKeys(ini, options);
    ini.Save();
}

CookieSource ReadCookieSource(const QString& path)
{
    try {
        const IniFile ini(path);
        return CookieSourceOf(ini.ReadString(OptionsSection, CookiesKey, QString()));
    } catch (...) {
        // An unreadable settings file means: no site is shown anyone's cookies.
    }
    return {};
}

void WriteOptions(const QString& path, const MediaOptions& options, const CookieSource& cookies)
{
    IniFile ini(path);
    WriteMediaKeys(ini, options);
    ini.WriteString(OptionsSection, CookiesKey, StoredText(cookies));
    ini.Save();
}

}  // namespace clipora
