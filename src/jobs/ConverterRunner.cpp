// Starting a converter stage and reading what it prints, on the window's thread.
#include "app/CliporaForm.h"

#include "app/Desktop.h"
#include "media/FileNames.h"
#include "process/HelperTool.h"
#include "process/PipeReader.h"

#include <QCoreApplication>
#include <QPushButton>
#include <utility>

namespace clipora {

bool TCliporaForm::StartConverter(const QStringList& commandLine)
{
    Log.Append(AudioStage ? QStringLiteral("Start convert audio ...") : QStringLiteral("Start convert video ..."));
    if (ConvertButton->isEnabled()) {
        SetControlsEnabled(false);
        QCoreApplication::processEvents();
    }
    return LaunchConverter(commandLine);
}

// The process part of a start: the stage's converter, or the box that says it cannot run.
bool TCliporaForm::LaunchConverter(const QStringList& commandLine)
{
    // The previous stage's pipes are released here; its process record stays until a new child
    // has really started, because the monitor and shut-down still look at it.
    Watch.Stop();
    if (SpawnConverter(commandLine, Pipes, ProcessInfo)) {
        Watch.Watch(Pipes.StdOutRead, ProcessInfo.ProcessId());
        return true;
    }
    Seam().ShowMessage(this, QStringLiteral("Can't start convert process."));
    if (!ConvertButton->isEnabled())
        SetControlsEnabled(true);
    // The job ends here: the intermediate file this stage was to read is of no use to anyone.
    DeleteIntermediateFiles();
    return false;
}

// FFmpeg's PSP stage on `input`. The form for a source with a picture and sound, which nearly
// every source is, starts at once; the prober, started beside it, answers while FFmpeg is still
// loading, so a job does not wait for it. A source of another kind has that first converter
// replaced by the form that fits it.
void TCliporaForm::StartPspStage(const QString& input)
{
    HelperTool prober(ToolProcess);
    const bool probing = prober.Start(ProbeCommand(AppFolder, input));
    OutputFile = MakeOutputFileName();
    const QStringList first = FfmpegPspForm(AppFolder, input, OutputFile, VideoTitle);
    if (!StartConverter(first) || !probing)
        return;
    // Until the answer is in, the end of the first converter (which fails at once on a source
    // without sound) is no end of the stage for the ticks that run meanwhile.
    const bool owned = std::exchange(ConverterStarted, false);
    const QStringList fitting = FfmpegPspFormFor(AppFolder, input, OutputFile, VideoTitle, ProbeAnswer(prober));
    ConverterStarted = owned;
    if (fitting == first)
        return;
    ProcessInfo.Terminate(1);
    // What the first converter wrote is no result.
    DeleteFileIfExists(OutputFile);
    LaunchConverter(fitting);
}

std::optional<SourceStreams> TCliporaForm::ProbeSource(const QString& path)
{
    HelperTool prober(ToolProcess);
    if (!prober.Start(ProbeCommand(AppFolder, path)))
        return std::nullopt;
    return ProbeAnswer(prober);
}

std::optional<SourceStreams> TCliporaForm::ProbeAnswer(HelperTool& prober)
{
    // The prober's answer is a few hundred bytes; a tool that talks without end is not it.
    constexpr qsizetype AnswerLimit = 1 << 20;
    QByteArray answer;
    HelperToolCallbacks callbacks;
    callbacks.Stdout = [&answer](const QByteArray& bytes) {
        if (answer.size() < AnswerLimit)
            answer += bytes;
    };
    // A source on a slow or hung network mount must not freeze the window.
    callbacks.Idle = [] { QCoreApplication::processEvents(); };
    const HelperToolResult run = prober.Wait({Environment.ProbeTimeLimit, {}}, callbacks);
    if (run.End != HelperToolEnd::Exited || run.ExitCode != 0)
        return std::nullopt;
    return ParseProbeOutput(answer);
}

QString TCliporaForm::ReadPipeText(int pipe)
{
    return ReadPipeChunks(pipe, ReadBufferSize).Text;
}

}  // namespace clipora
