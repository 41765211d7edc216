// Reaches the private state and methods of the window's job for tests.
#pragma once

#include "app/CliporaForm.h"

#include <optional>

namespace clipora {

struct FormTestAccess {
    static ConversionJob& Job(TCliporaForm& f) { return f.Job; }
    static bool& TimerBusy(TCliporaForm& f) { return f.Job.TimerBusy; }
    // The stage under way, and the old flags as views of it.
    static std::optional<StageKind> Stage(TCliporaForm& f)
    {
        return f.Job.Current ? std::optional<StageKind>(f.Job.Current->Kind) : std::nullopt;
    }
    static bool AudioStage(TCliporaForm& f) { return Stage(f) == StageKind::Mp3Audio; }
    static bool TwoStage(TCliporaForm& f) { return Stage(f) == StageKind::Mencoder; }
    static bool SecondStageDone(TCliporaForm& f) { return Stage(f) == StageKind::Mencoder && f.Job.Choice.Mp3; }
    static bool ConverterStarted(TCliporaForm& f) { return f.Job.Current && f.Job.Current->RunsConverter(); }
    static bool& Running(TCliporaForm& f) { return f.Job.Active; }
    static bool& RowRunning(TCliporaForm& f) { return f.RowRunning; }
    static bool AwaitingProbe(TCliporaForm& f) { return ConverterStarted(f) && f.Job.Current->Tool; }
    static QString& OutputFile(TCliporaForm& f) { return f.Job.OutputFile; }
    static QString& SourceFile(TCliporaForm& f) { return f.Job.SourceFile; }
    static QString& VideoTitle(TCliporaForm& f) { return f.Job.VideoTitle; }
    static QString& VideoId(TCliporaForm& f) { return f.Job.VideoId; }
    static QString& VideoToken(TCliporaForm& f) { return f.Job.VideoToken; }
    static QString& VideoUrl(TCliporaForm& f) { return f.Job.VideoUrl; }
    static QString& OutputExt(TCliporaForm& f) { return f.Job.OutputExt; }
    static QString& AppFolder(TCliporaForm& f) { return f.AppFolder; }
    static std::uint64_t& ContentLength(TCliporaForm& f) { return f.Job.ContentLength; }
    static std::uint32_t ReadBufferSize(TCliporaForm& f) { return f.Job.ReadBufferSize; }
    // The running stage's converter, and the prober or yt-dlp beside it; null when there is none.
    static ConverterRun* Converter(TCliporaForm& f)
    {
        return ConverterStarted(f) ? f.Job.Current->Converter.get() : nullptr;
    }
    static pid_t ConverterPid(TCliporaForm& f) { return Converter(f) ? Converter(f)->ProcessId() : 0; }
    static int OutputFd(TCliporaForm& f) { return Converter(f) ? Converter(f)->OutputFd() : -1; }
    static pid_t ToolPid(TCliporaForm& f)
    {
        return f.Job.Current && f.Job.Current->Tool ? f.Job.Current->Tool->ProcessId() : 0;
    }

    static void SetControlsEnabled(TCliporaForm& f, bool enabled) { f.SetControlsEnabled(enabled); }
    // A stage started by hand belongs to a job under way, as one started by the Convert click.
    static void StartConverter(TCliporaForm& f, const QStringList& commandLine, bool audio = false)
    {
        f.RowRunning = true;
        f.Row = {RowFile{}};
        f.RowIndex = 0;
        f.Job.Active = true;
        f.Job.BeginStage(audio ? StageKind::Mp3Audio : StageKind::PspVideo);
        f.Job.StartConverter(commandLine);
    }
    static QString ReadPipeText(TCliporaForm& f, int pipe) { return f.Job.ReadPipeText(pipe); }
    static QString MakeOutputFileName(TCliporaForm& f) { return f.Job.MakeOutputFileName(); }
    static bool CheckInstalledFiles(TCliporaForm& f) { return f.CheckInstalledFiles(); }
    static void TakeUrlFromClipboard(TCliporaForm& f) { f.TakeUrlFromClipboard(); }
};

}  // namespace clipora
