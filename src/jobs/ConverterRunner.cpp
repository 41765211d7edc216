// Starting a converter stage and reading what it prints, on the window's thread.
#include "app/CliporaForm.h"

#include "app/Desktop.h"
#include "jobs/FileNames.h"
#include "jobs/PipeReader.h"
#include "jobs/HelperTool.h"

#include <QCoreApplication>
#include <QPushButton>

namespace clipora {

void TCliporaForm::StartConverter(const QStringList& commandLine)
{
    Log.Append(AudioStage ? QStringLiteral("Start convert audio ...") : QStringLiteral("Start convert video ..."));
    if (ConvertButton->isEnabled()) {
        SetControlsEnabled(false);
        QCoreApplication::processEvents();
    }
    // The previous stage's pipes are released here; its process record stays until a new child
    // has really started, because the monitor and shut-down still look at it.
    Watch.Stop();
    if (SpawnConverter(commandLine, Pipes, ProcessInfo)) {
        Watch.Watch(Pipes.StdOutRead, ProcessInfo.ProcessId());
        return;
    }
    Seam().ShowMessage(this, QStringLiteral("Can't start convert process."));
    if (!ConvertButton->isEnabled())
        SetControlsEnabled(true);
    // The job ends here: the intermediate file this stage was to read is of no use to anyone.
    DeleteFileIfExists(SourceFile);
    RemoveJobFolder();
}

std::optional<SourceStreams> TCliporaForm::ProbeSource(const QString& path)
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
    const HelperToolResult run =
        RunHelperTool(ProbeCommand(AppFolder, path), {Environment.ProbeTimeLimit, {}}, callbacks, ToolProcess);
    if (run.End != HelperToolEnd::Exited || run.ExitCode != 0)
        return std::nullopt;
    return ParseProbeOutput(answer);
}

QString TCliporaForm::ReadPipeText(int pipe)
{
    return ReadPipeChunks(pipe, ReadBufferSize).Text;
}

}  // namespace clipora
