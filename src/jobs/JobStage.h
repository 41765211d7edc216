// One stage of a job and everything it runs: its request, its child, the pipes of that child, the
// file it downloads into, its worker. All of it ends when the stage object goes, whichever way the
// stage ends, so nothing of a stage can act or be acted on after it.
#pragma once

#include "base/WorkerStep.h"
#include "net/HttpTransfer.h"
#include "process/ConverterRun.h"
#include "process/ToolRun.h"

#include <QFile>
#include <QStringList>
#include <memory>

namespace clipora {

// The stages a job can run, in the order they can come: the page and its stream or yt-dlp (with the
// survey of its tools and their fetch), the prober, MEncoder, FFmpeg's PSP video or MP3, and the
// picture a PSP's video list shows beside a video on its stick.
enum class StageKind {
    PageFetch, StreamDownload, ToolSurvey, ToolFetch, YtDlp, Probe, Mencoder, PspVideo, Mp3Audio, Picture
};

struct JobStage {
    JobStage(StageKind kind, unsigned serial) : Kind(kind), Serial(serial) {}
    JobStage(const JobStage&) = delete;
    JobStage& operator=(const JobStage&) = delete;

    // True for the stages whose end the monitor handles.
    bool RunsConverter() const { return Converter != nullptr; }

    const StageKind Kind;
    // Counts the stages of the program's run: what a stage's request or tool delivers later is
    // taken only while that stage is still the one under way.
    const unsigned Serial;
    // Declared in the order they may be needed when the stage goes: the request writes into the
    // stream's file, so it is cancelled before the file is closed; the worker is joined first.
    std::unique_ptr<QFile> Stream;
    std::unique_ptr<HttpTransfer> Transfer;
    std::unique_ptr<ConverterRun> Converter;
    // The prober (beside a PSP stage's converter, or as a stage of its own) or yt-dlp.
    std::unique_ptr<ToolRun> Tool;
    std::unique_ptr<WorkerStep> Work;
    // A PSP stage that draws subtitles: its form without them, for when the drawing fails.
    QStringList FormWithoutSubtitles;
};

}  // namespace clipora
