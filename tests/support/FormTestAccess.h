// Reaches the private state and methods of the window's job for tests.
#pragma once

#include "app/CliporaForm.h"

namespace clipora {

struct FormTestAccess {
    static ConversionJob& Job(TCliporaForm& f) { return f.Job; }
    static bool& TimerBusy(TCliporaForm& f) { return f.Job.TimerBusy; }
    static bool& AudioStage(TCliporaForm& f) { return f.Job.AudioStage; }
    static bool& TwoStage(TCliporaForm& f) { return f.Job.TwoStage; }
    static bool& SecondStageDone(TCliporaForm& f) { return f.Job.SecondStageDone; }
    static bool& ConverterStarted(TCliporaForm& f) { return f.Job.ConverterStarted; }
    static bool& Running(TCliporaForm& f) { return f.Job.Active; }
    static bool& RowRunning(TCliporaForm& f) { return f.RowRunning; }
    static bool& AwaitingProbe(TCliporaForm& f) { return f.Job.AwaitingProbe; }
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
    static ConverterProcess& ProcessInfo(TCliporaForm& f) { return f.Job.ProcessInfo; }
    static ConverterPipes& Pipes(TCliporaForm& f) { return f.Job.Pipes; }
    static ConverterWatch& Watch(TCliporaForm& f) { return f.Job.Watch; }
    static ConverterProcess& ToolProcess(TCliporaForm& f) { return f.Job.ToolProcess; }

    static void SetControlsEnabled(TCliporaForm& f, bool enabled) { f.SetControlsEnabled(enabled); }
    // A stage started by hand belongs to a job under way, as one started by the Convert click.
    static void StartConverter(TCliporaForm& f, const QStringList& commandLine)
    {
        f.RowRunning = true;
        f.Row = {QString()};
        f.RowIndex = 0;
        f.Job.Active = true;
        f.Job.StartConverter(commandLine);
    }
    static QString ReadPipeText(TCliporaForm& f, int pipe) { return f.Job.ReadPipeText(pipe); }
    static QString MakeOutputFileName(TCliporaForm& f) { return f.Job.MakeOutputFileName(); }
    static bool CheckInstalledFiles(TCliporaForm& f) { return f.CheckInstalledFiles(); }
    static void TakeUrlFromClipboard(TCliporaForm& f) { f.TakeUrlFromClipboard(); }
};

}  // namespace clipora
