// What the plan gives a stage to work on: one typed order per kind of stage, everything that stage
// needs of the results before it, so that no stage reaches back into them.
#pragma once

#include "media/SourceProbe.h"
#include "pages/PageAnalysis.h"
#include "stages/StageKind.h"
#include "tools/ToolSurvey.h"

#include <QString>
#include <optional>
#include <variant>

namespace clipora {

// The page's address, fetched to find the old markers in it.
struct PageFetchOrder {
    static constexpr StageKind Kind = StageKind::PageFetch;
    QString Address;
    bool operator==(const PageFetchOrder&) const = default;
};

// The stream the old markers of the page name.
struct StreamDownloadOrder {
    static constexpr StageKind Kind = StageKind::StreamDownload;
    WatchPageInfo Page;
    bool operator==(const StreamDownloadOrder&) const = default;
};

struct ToolSurveyOrder {
    static constexpr StageKind Kind = StageKind::ToolSurvey;
    bool operator==(const ToolSurveyOrder&) const = default;
};

// Current tools fetched; the tools found before say whether deno comes too.
struct ToolFetchOrder {
    static constexpr StageKind Kind = StageKind::ToolFetch;
    ToolSurvey Before;
    bool operator==(const ToolFetchOrder&) const = default;
};

// yt-dlp on the page with the tools found (or fetched).
struct YtDlpOrder {
    static constexpr StageKind Kind = StageKind::YtDlp;
    QString Address;
    ToolSurvey Tools;
    bool operator==(const YtDlpOrder&) const = default;
};

struct ProbeOrder {
    static constexpr StageKind Kind = StageKind::Probe;
    QString Source;
    bool operator==(const ProbeOrder&) const = default;
};

// MEncoder's AVI in the job's own folder, named `AviName` + ".avi".
struct MencoderOrder {
    static constexpr StageKind Kind = StageKind::Mencoder;
    QString Source;
    QString AviName;
    bool operator==(const MencoderOrder&) const = default;
};

struct PspVideoOrder {
    static constexpr StageKind Kind = StageKind::PspVideo;
    QString Source;
    QString Title;
    // What the prober said the source holds; nothing when it could not say.
    std::optional<SourceStreams> Streams;
    // The video whose subtitle files beside it count as its tracks; empty for none.
    QString SubtitlesBeside;
    // The sound's language as the page's site gave it, for a download that does not tag it.
    QString SoundLanguage;
    bool operator==(const PspVideoOrder&) const = default;
};

struct Mp3Order {
    static constexpr StageKind Kind = StageKind::Mp3Audio;
    QString Source;
    QString Title;
    // What the prober said of the source; nothing when it could not say.
    std::optional<SourceStreams> Streams;
    // The sound's language as the page's site gave it, for a download that does not tag it.
    QString SoundLanguage;
    // A page's uploader and its picture, for the MP3's artist and cover; empty for a local file,
    // whose own tags and cover stay.
    QString Artist;
    QString CoverFile;
    bool operator==(const Mp3Order&) const = default;
};

struct PictureOrder {
    static constexpr StageKind Kind = StageKind::Picture;
    QString Video;         // the converted video
    QString PictureFile;   // the picture's name, reserved with the video, still empty
    QString PagePicture;   // the page's own picture; empty for none
    double Seconds = 0;    // the video's length; 0 when not known
    bool operator==(const PictureOrder&) const = default;
};

using StageOrder = std::variant<PageFetchOrder, StreamDownloadOrder, ToolSurveyOrder, ToolFetchOrder, YtDlpOrder,
                                ProbeOrder, MencoderOrder, PspVideoOrder, Mp3Order, PictureOrder>;

inline StageKind KindOf(const StageOrder& order)
{
    return std::visit([](const auto& typed) { return typed.Kind; }, order);
}

}  // namespace clipora
