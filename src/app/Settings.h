// The "convert" section of Clipora.ini: the output folder and the input kind between runs, and
// the optional site the watch pages come from.
#pragma once

#include <QString>
#include <optional>

namespace clipora {

inline const QString SettingsFileName = QStringLiteral("Clipora.ini");
inline const QString DefaultSitePrefix = QStringLiteral("https://www.youtube.com");

struct StoredSettings {
    QString Folder;                 // as FolderEdit shows it
    bool PageInput = false;         // "input": 0 is the local file, any other integer the page
    std::optional<QString> Site;    // "site", lower-cased; never written
};

// Reads the settings file; a missing file, key or unparsable value gives the defaults.
// Errors are swallowed: what was read before the error stays.
StoredSettings ReadStoredSettings(const QString& path);

// Writes "folder" and then "input" in section "convert", keeping everything else in the file.
// Throws std::runtime_error when the file cannot be written.
void WriteStoredSettings(const QString& path, const QString& folder, bool openSelected, bool pageSelected);

}  // namespace clipora
