// Reaches the window's private job state and methods for tests.
#pragma once

#include "app/CliporaForm.h"

namespace clipora {

struct FormTestAccess {
    static bool& TimerBusy(TCliporaForm& f) { return f.TimerBusy; }
    static bool& AudioStage(TCliporaForm& f) { return f.AudioStage; }
    static bool& TwoStage(TCliporaForm& f) { return f.TwoStage; }
    static bool& SecondStageDone(TCliporaForm& f) { return f.SecondStageDone; }
    static bool& ConverterStarted(TCliporaForm& f) { return f.ConverterStarted; }
    static QString& OutputFile(TCliporaForm& f) { return f.OutputFile; }
    static QString& SourceFile(TCliporaForm& f) { return f.SourceFile; }
    static QString& VideoTitle(TCliporaForm& f) { return f.VideoTitle; }
    static QString& VideoId(TCliporaForm& f) { return f.VideoId; }
    static QString& VideoToken(TCliporaForm& f) { return f.VideoToken; }
    static QString& VideoUrl(TCliporaForm& f) { return f.VideoUrl; }
    static QString& OutputExt(TCliporaForm& f) { return f.OutputExt; }
    static QString& AppFolder(TCliporaForm& f) { return f.AppFolder; }
    static std::uint64_t& ContentLength(TCliporaForm& f) { return f.ContentLength; }
    static std::uint32_t ReadBufferSize(TCliporaForm& f) { return f.ReadBufferSize; }
    static ConverterProcess& ProcessInfo(TCliporaForm& f) { return f.ProcessInfo; }
    static ConverterPipes& Pipes(TCliporaForm& f) { return f.Pipes; }
    static ConverterWatch& Watch(TCliporaForm& f) { return f.Watch; }
    static ConverterProcess& ToolProcess(TCliporaForm& f) { return f.ToolProcess; }

    static void SetControlsEnabled(TCliporaForm& f, bool enabled) { f.SetControlsEnabled(enabled); }
    static void StartConverter(TCliporaForm& f, const QStringList& commandLine) { f.StartConverter(commandLine); }
    static QString ReadPipeText(TCliporaForm& f, int pipe) { return f.ReadPipeText(pipe); }
    static QString MakeOutputFileName(TCliporaForm& f) { return f.MakeOutputFileName(); }
    static bool CheckInstalledFiles(TCliporaForm& f) { return f.CheckInstalledFiles(); }
    static void TakeUrlFromClipboard(TCliporaForm& f) { f.TakeUrlFromClipboard(); }
};

}  // namespace clipora
