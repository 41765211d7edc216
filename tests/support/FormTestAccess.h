// Reaches the window's row, its job and the job's stage under way for tests.
#pragma once

#include "app/CliporaForm.h"
#include "jobs/ConversionJob.h"
#include "stages/ConverterStage.h"

#include <optional>

namespace clipora {

struct FormTestAccess {
    static RowQueue& Queue(TCliporaForm& f) { return f.Queue; }
    static ConversionJob& Job(TCliporaForm& f) { return dynamic_cast<ConversionJob&>(f.Queue.CurrentJob()); }
    // The stage under way, and the old flags as views of it.
    static std::optional<StageKind> Stage(TCliporaForm& f)
    {
        const clipora::Stage* stage = Job(f).CurrentStage();
        return stage ? std::optional<StageKind>(stage->Kind()) : std::nullopt;
    }
    static const ConverterStage* Converting(TCliporaForm& f)
    {
        return dynamic_cast<const ConverterStage*>(Job(f).CurrentStage());
    }
    static bool AudioStage(TCliporaForm& f) { return Stage(f) == StageKind::Mp3Audio; }
    static bool TwoStage(TCliporaForm& f) { return Stage(f) == StageKind::Mencoder; }
    static bool SecondStageDone(TCliporaForm& f) { return Stage(f) == StageKind::Mencoder && Job(f).Request().Mp3; }
    // A converter of the job runs.
    static bool ConverterStarted(TCliporaForm& f) { return Converter(f) != nullptr; }
    // The file the running converter stage writes; empty when none runs.
    static QString OutputFile(TCliporaForm& f) { return Converting(f) ? Converting(f)->Output() : QString(); }
    // The running converter stage's intermediate input (a download, an AVI); empty for the user's own
    // file or when none runs.
    static QString SourceFile(TCliporaForm& f)
    {
        return Converting(f) && Converting(f)->InputFile() != Job(f).Request().Input ? Converting(f)->InputFile()
                                                                                     : QString();
    }
    static QString VideoTitle(TCliporaForm& f) { return Job(f).Title(); }
    static QString& AppFolder(TCliporaForm& f) { return f.AppFolder; }
    // The running stage's converter, and the prober or yt-dlp beside it; null or 0 when there is none.
    static ConverterRun* Converter(TCliporaForm& f) { return Converting(f) ? Converting(f)->Converter() : nullptr; }
    static pid_t ConverterPid(TCliporaForm& f) { return Converter(f) ? Converter(f)->ProcessId() : 0; }
    static int OutputFd(TCliporaForm& f) { return Converter(f) ? Converter(f)->OutputFd() : -1; }
    static pid_t ToolPid(TCliporaForm& f) { return Job(f).CurrentStage() ? Job(f).CurrentStage()->HelperPid() : 0; }

    // The Convert click still awaits the volumes' answers about its files and folder.
    static bool ClickAwaitsVolumes(const TCliporaForm& f) { return f.Click.has_value(); }
    // What a dropped folder stands for is still asked of its volume.
    static bool DropAwaitsVolume(const TCliporaForm& f) { return f.DroppedFolderQuestion.Pending(); }
    // What a drop the drag has decided does.
    static void ApplyDrop(TCliporaForm& f, const DropResult& result) { f.ApplyDrop(result); }

    static void SetControlsEnabled(TCliporaForm& f, bool enabled) { f.SetControlsEnabled(enabled); }
    static bool CheckInstalledFiles(TCliporaForm& f) { return f.CheckInstalledFiles(); }
    static void TakeUrlFromClipboard(TCliporaForm& f) { f.TakeUrlFromClipboard(); }
};

}  // namespace clipora
