// What a stage of a job ends with: whether it did what it is for, the file it made and what it
// learned on the way. A later stage gets nothing of an earlier one but through these values.
#pragma once

#include "stages/StageKind.h"
#include "tools/ToolSurvey.h"
#include "media/SourceProbe.h"
#include "pages/PageAnalysis.h"
#include "tools/UpdateOffer.h"
#include "ytdlp/YtDlp.h"

#include <QString>
#include <optional>

namespace clipora {

struct StageResult {
    StageKind Kind = StageKind::PageFetch;
    // The stage did what it is for; one that did not has said why in the log where it could.
    bool Succeeded = false;
    // A question to the output folder hung: the job ends with the line that says so.
    bool Stalled = false;
    // A box the user must read before the job ends (a converter that cannot start, a refusal of
    // the output); the stage is over before it opens.
    QString Message;
    // An error report to show once the job has ended (an output whose size cannot be read).
    QString ErrorReport;
    // The file the stage worked on, and the one it made: a download, an AVI, the output, a picture.
    QString Input;
    QString File;

    // The page fetch: the old markers of the page (none for a page of today).
    WatchPageInfo Page;
    // The survey and fetch of yt-dlp's tools, and what is to be done about them.
    ToolSurvey Tools;
    ToolUpdateStep UpdateStep = ToolUpdateStep::None;
    // yt-dlp: the list the page was, or what it said of its download (title, sound language, the
    // page's picture, the uploader).
    std::optional<PlaylistListing> Listing;
    QString Title;
    QString SoundLanguage;
    QString PagePicture;
    QString Artist;
    // The prober's answer, handed on by the PSP stage to the picture after it.
    std::optional<SourceStreams> Streams;
    // The PSP stage on a stick: the video's picture, named with the video and still empty.
    QString PictureFile;
    // A converter that failed with the output folder's volume full.
    bool DiskFull = false;
};

}  // namespace clipora
