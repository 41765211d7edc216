// What the user chose at the click, as a job takes it, and where the row puts the output.
#pragma once

#include "media/MediaOptions.h"
#include "tools/ToolUpdateChoice.h"
#include "ytdlp/CookieSource.h"
#include "ytdlp/YtDlp.h"

#include <QString>
#include <optional>

namespace clipora {

// The user's choices at the click, and where the row puts the output.
struct JobRequest {
    bool PageInput = false;
    QString Input;    // the local file, or the page's address
    QString Folder;   // the folder the output goes into
    bool Mp3 = false;
    QString Site;     // scheme and host of the video site
    ToolUpdateChoice ToolUpdates;
    MediaOptions Media;   // the sound track, subtitles and loudness
    // Whose cookies yt-dlp presents to a site that wants to know who asks.
    CookieSource Cookies;
    // A page that is a playlist is listed with at most this many entries (0: all of them).
    int PlaylistLimit = 0;
    // An entry of a listed playlist: its address goes to yt-dlp at once, and what the listing said
    // of it names it where its own page says nothing better.
    std::optional<ListedEntry> Entry;
    // The folder is a PSP's video folder, where the handheld's list shows each video with a
    // picture of its own beside it.
    bool PictureBeside = false;
    // An entry of a playlist: the list's title and the entry's place in it (from 1), for an MP3's
    // album and track; empty and 0 for any other page or file.
    QString Album;
    int Track = 0;
};

}  // namespace clipora
