// Starting a converter stage, the prober beside it, and reading what the converter prints.
#include "jobs/ConversionJob.h"

#include "process/PipeReader.h"

#include <QFileInfo>
#include <utility>

namespace clipora {

namespace {

// The prober's answer is a few hundred bytes; a tool that talks without end is not it.
constexpr qsizetype ProbeAnswerLimit = 1 << 20;

}  // namespace

bool ConversionJob::StartConverter(const QStringList& commandLine)
{
    Append(AudioStage ? QStringLiteral("Start convert audio ...") : QStringLiteral("Start convert video ..."));
    if (!LaunchConverter(commandLine))
        return false;
    // A page job's empty line comes below the first converter's start line.
    if (std::exchange(PageLinePending, false))
        Append(QString());
    return true;
}

// The process part of a start: the stage's converter, or the box that says it cannot run.
bool ConversionJob::LaunchConverter(const QStringList& commandLine)
{
    // The previous stage's pipes are released here; its process record stays until a new child
    // has really started, because the monitor and shut-down still look at it.
    Watch.Stop();
    if (SpawnConverter(commandLine, Pipes, ProcessInfo)) {
        Watch.Watch(Pipes.StdOutRead, ProcessInfo.ProcessId());
        Estimate.Restart();
        return true;
    }
    emit MessageRequested(QStringLiteral("Can't start convert process."));
    // The job ends here: the intermediate file this stage was to read is of no use to anyone.
    DeleteIntermediateFiles();
    End(JobOutcome::Failed);
    return false;
}

// FFmpeg's PSP stage on `input`. The form for a source with a picture and sound, which nearly
// every source is, starts at once; the prober, started beside it, answers while FFmpeg is still
// loading, so a job does not wait for it. A source of another kind has that first converter
// replaced by the form that fits it.
void ConversionJob::StartPspStage(const QString& input)
{
    StageSeconds = 0;
    OutputFile = MakeOutputFileName();
    const QStringList first = FfmpegPspForm(AppFolder, input, OutputFile, VideoTitle);
    const bool probing = Probe(input, [this, input, first](const std::optional<SourceStreams>& streams) {
        PspProbeAnswered(input, first, streams);
    });
    if (!StartConverter(first) || !probing)
        return;
    // Until the answer is in, the end of the first converter (which fails at once on a source
    // without sound) is no end of the stage.
    AwaitingProbe = true;
}

void ConversionJob::PspProbeAnswered(const QString& input, const QStringList& first,
                                     const std::optional<SourceStreams>& streams)
{
    AwaitingProbe = false;
    StageSeconds = streams ? streams->Seconds.value_or(0) : 0;
    // The first converter has been writing the job's own file meanwhile.
    if (RefusedForSpace(streams, QFileInfo(OutputFile).size()))
        return;
    const QStringList fitting = FfmpegPspFormFor(AppFolder, input, OutputFile, VideoTitle, streams);
    if (fitting != first) {
        // What the first converter wrote is no result; the next one writes the job's file anew.
        ProcessInfo.Terminate(1);
        if (!LaunchConverter(fitting))
            return;
    }
    // The first converter may have ended while the answer was awaited: watching it again wakes
    // the monitor for that end.
    Watch.Watch(Pipes.StdOutRead, ProcessInfo.ProcessId());
}

bool ConversionJob::Probe(const QString& path, std::function<void(const std::optional<SourceStreams>&)> answered)
{
    ProbeBytes.clear();
    Helper.Stdout = [this](const QByteArray& bytes) {
        if (ProbeBytes.size() < ProbeAnswerLimit)
            ProbeBytes += bytes;
    };
    Helper.Stderr = nullptr;
    HelperDone = [this, answered = std::move(answered)](const HelperToolResult& run) {
        std::optional<SourceStreams> streams;
        if (run.End == HelperToolEnd::Exited && run.ExitCode == 0)
            streams = ParseProbeOutput(ProbeBytes);
        answered(streams);
    };
    if (Helper.Start(ProbeCommand(AppFolder, path), {Environment.ProbeTimeLimit, {}}))
        return true;
    HelperDone = nullptr;
    return false;
}

QString ConversionJob::ReadPipeText(int pipe)
{
    return ReadPipeChunks(pipe, ReadBufferSize).Text;
}

}  // namespace clipora
