#include "app/Settings.h"

#include "app/IniFile.h"
#include "base/Text.h"

namespace clipora {

namespace {

const QString Section = QStringLiteral("convert");
const QString FolderKey = QStringLiteral("folder");
const QString InputKey = QStringLiteral("input");
const QString SiteKey = QStringLiteral("site");

const QString YtDlpSection = QStringLiteral("yt-dlp");
const QString UpdateKey = QStringLiteral("update");
const QString ReleasesKey = QStringLiteral("releases");
const QString DenoReleasesKey = QStringLiteral("denoreleases");

std::optional<QString> Address(const IniFile& ini, const QString& key)
{
    const std::optional<QString> value = ini.ReadString(YtDlpSection, key);
    if (!value)
        return std::nullopt;
    const QString cleaned = TrimControls(*value);
    return cleaned.isEmpty() ? std::nullopt : std::optional<QString>(cleaned);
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
    } catch (...) {
        // An unreadable settings file leaves the window as it was built.
    }
    return settings;
}

void WriteStoredSettings(const QString& path, const QString& folder, bool openSelected, bool pageSelected)
{
    IniFile ini(path);
    ini.WriteString(Section, FolderKey, folder);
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

}  // namespace clipora
