// The "convert" section of Clipora.ini: the output folder and the input kind between runs, and
// the optional site the watch pages come from. The "yt-dlp" section: whether the user agreed to
// Clipora keeping a current yt-dlp and deno of its own, and optional mirrors of their releases. The
// "options" section: the sound track, subtitles and loudness every job takes, and whose cookies
// yt-dlp presents to a site.
#pragma once

#include "media/MediaOptions.h"
#include "ytdlp/CookieSource.h"

#include <QString>
#include <optional>

namespace clipora {

inline const QString SettingsFileName = QStringLiteral("Clipora.ini");
inline const QString DefaultSitePrefix = QStringLiteral("https://www.youtube.com");

struct StoredSettings {
    QString Folder;                 // as FolderEdit shows it
    bool PageInput = false;         // "input": 0 is the local file, any other integer the page
    std::optional<QString> Site;    // "site", lower-cased; never written
    // "playlistlimit": the most entries of a playlist converted; a value that is not a whole
    // number above 0 reads as the default, one above MaxPlaylistLimit (however large) as that
    // maximum. Never written.
    int PlaylistLimit = 100;
    // "parallel": the most files of a row converted at once; 0 (the key missing, or a value that is
    // not a whole number above 0) leaves it to the machine. Never written.
    int Parallel = 0;
};

// The most entries of one playlist a job converts, whatever the settings say: a row of that many
// pages takes days already, and the count and one more stay far inside any integer a listing
// passes on.
inline constexpr int MaxPlaylistLimit = 10000;

struct YtDlpSettings {
    bool UpdateRemembered = false;           // "update": the user said Yes to the fetch once (1)
    std::optional<QString> Releases;         // "releases": where yt-dlp's release files are; never written
    std::optional<QString> DenoReleases;     // "denoreleases": where deno's are; never written
};

// Reads the settings file; a missing file, key or unparsable value gives the defaults.
// Errors are swallowed: what was read before the error stays.
StoredSettings ReadStoredSettings(const QString& path);

// Writes "folder" and then "input" in section "convert", keeping everything else in the file.
// Throws std::runtime_error when the file cannot be written.
void WriteStoredSettings(const QString& path, const QString& folder, bool openSelected, bool pageSelected);

// Reads section "yt-dlp" as ReadStoredSettings reads its section; blank addresses count as none.
YtDlpSettings ReadYtDlpSettings(const QString& path);

// Writes "update=1" in section "yt-dlp", keeping everything else in the file. Throws
// std::runtime_error when the file cannot be written.
void RememberYtDlpUpdates(const QString& path);

// Reads section "options": "sound" and "subtitlelanguage" (a language code in either ISO 639 form,
// read as LanguageCode gives it; empty for the file's marked track and the desktop's language),
// "subtitles" ("foreign", "always" or "never") and "evenloudness" (0 or 1). A value that is none of
// its key's choices reads as that key's default, as does a missing or unreadable file.
MediaOptions ReadMediaOptions(const QString& path);

// Writes the four keys of section "options", keeping everything else in the file. Throws
// std::runtime_error when the file cannot be written.
void WriteMediaOptions(const QString& path, const MediaOptions& options);

// Reads "cookies" in section "options" as CookieSourceOf reads it: empty for none, a browser's name
// or a cookies file's absolute path; anything else, and a missing or unreadable file, is none.
CookieSource ReadCookieSource(const QString& path);

// What the Options dialog saves at its OK: the four keys of WriteMediaOptions and "cookies", in one
// write of the file. Throws std::runtime_error when the file cannot be written.
void WriteOptions(const QString& path, const MediaOptions& options, const CookieSource& cookies);

}  // namespace clipora
