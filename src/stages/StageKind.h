// The kinds of stage a job can run, and what is true of each kind, in one table: whether it may
// run ahead of its job's turn in a row, whether it converts, whether what it makes lies on the
// output volume, whether it downloads.
#pragma once

namespace clipora {

// In the order they can come: the page and its stream or yt-dlp (with the survey of its tools, the
// user's answer to the offer to fetch current ones, and their fetch), the prober, MEncoder,
// FFmpeg's PSP video or MP3, and the picture a PSP's video list shows beside a video on its stick.
enum class StageKind {
    PageFetch, StreamDownload, ToolSurvey, ToolQuestion, ToolFetch, YtDlp, Probe, Mencoder, PspVideo, Mp3Audio,
    Picture
};

struct StageKindFacts {
    StageKind Kind;
    const char* Name;
    // Works in the job's own folder only, asks nobody and writes nothing into the output folder: a
    // job of a row may run it before its turn, as a converter may only in a conversion's place.
    bool RunsAhead;
    // Runs a converter; the intermediate input it read is deleted when it ends.
    bool Converts;
    // What it makes lies in the output folder: no result unless the job converts.
    bool MakesOutput;
    // It fetches from the network: a row downloads one file at a time.
    bool Downloads;
};

const StageKindFacts& FactsOf(StageKind kind);

}  // namespace clipora
