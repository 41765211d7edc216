// The monitor: at every tick (the window's timer, or the converter's output ending or its exit) it
// drains the converter's output into the progress line, and once the converter has ended it
// chains the next stage or finishes the job. A tick never waits.
#include "jobs/ConversionJob.h"

#include "media/FileSizeOf.h"
#include "media/FreeSpace.h"
#include "media/ProgressEstimate.h"
#include "media/ProgressParse.h"

#include <QFile>

namespace clipora {

namespace {

const QString VideoProgressPrefix = QStringLiteral("Converting video format ");
const QString FlashProgressPrefix = QStringLiteral("Converting flash video format ");
const QString AudioProgressPrefix = QStringLiteral("Converting audio format ");

// Clears the re-entry flag however the tick ends.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : Flag(flag) { Flag = true; }
    ~BusyScope() { Flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& Flag;
};

}  // namespace

void ConversionJob::TimerTimer()
{
    // An idle job reads nothing: output that comes after its end is nobody's.
    if (TimerBusy || !Active)
        return;
    BusyScope busy(TimerBusy);
    const QString text = ReadPipeText(Pipes.StdOutRead);
    Watch.Rearm();
    if (!text.isEmpty()) {
        ShowProgress(text);
        return;
    }
    if (ProcessInfo.IsNull() || !ConverterStarted || AwaitingProbe)
        return;
    const int exitCode = ProcessInfo.ExitCode();
    if (exitCode == StillActive)
        return;
    HandleStageEnd(exitCode);
}

void ConversionJob::HandleStageEnd(int exitCode)
{
    Watch.Stop();
    MarkFinalProgress();
    DeleteFileIfExists(SourceFile);
    // Asked while the failed stage's output is still there: deleting it gives its space back.
    OutputDiskFull = exitCode != 0 && DiskFull(Choice.Folder);
    try {
        // A converter that failed may leave a broken file behind; it is no result to report.
        if (!OutputFile.isEmpty() && FileExists(OutputFile) && (exitCode != 0 || FileSizeOf(OutputFile) == 0))
            QFile::remove(OutputFile);
    } catch (const FileSizeError& error) {
        // An output that cannot be read is no result either; the job ends here all the same.
        if (!std::exchange(SizeErrorReported, true))
            emit ErrorReported(QString::fromStdString(error.what()));
        QFile::remove(OutputFile);
        Append(QStringLiteral("Can't create output file."));
        OutputFile.clear();
        End(JobOutcome::Failed);
        return;
    }

    const bool outputThere = !OutputFile.isEmpty() && FileExists(OutputFile);
    if (!AudioStage && Choice.Mp3 && outputThere) {
        AwaitingProbe = true;
        if (!Probe(OutputFile, [this](const std::optional<SourceStreams>& streams) { StartAudioStage(streams); }))
            StartAudioStage(std::nullopt);
    } else if (TwoStage && !SecondStageDone && outputThere) {
        SecondStageDone = true;
        SourceFile = OutputFile;
        StartPspStage(SourceFile);
    } else {
        FinishJob();
    }
}

// The video stage is done and an MP3 is wanted of it.
void ConversionJob::StartAudioStage(const std::optional<SourceStreams>& streams)
{
    // The rest of the stage's end: ticks (those of a box that says the start failed, too) leave
    // the ended converter alone, as while the end was handled.
    BusyScope busy(TimerBusy);
    AwaitingProbe = false;
    if (streams && !streams->Audio) {
        DeleteFileIfExists(OutputFile);
        EndWithoutAudio();
        return;
    }
    AudioStage = true;
    StageSeconds = streams ? streams->Seconds.value_or(0) : 0;
    // The video stage's file is the job's own: the end deletes it with the refusal.
    if (RefusedForSpace(streams))
        return;
    SourceFile = OutputFile;
    OutputFile = MakeOutputFileName();
    StartConverter(FfmpegAudioForm(AppFolder, SourceFile, OutputFile, VideoTitle));
}

void ConversionJob::MarkFinalProgress()
{
    if (LastLine.left(23) == QStringLiteral("Converting video format"))
        ReplaceLast(QStringLiteral("Converting video format (100%)"));
    if (LastLine.left(29) == QStringLiteral("Converting flash video format"))
        ReplaceLast(QStringLiteral("Converting flash video format (100%)"));
}

void ConversionJob::FinishJob()
{
    JobOutcome outcome = JobOutcome::Failed;
    if (!OutputFile.isEmpty()) {
        if (!FileExists(OutputFile)) {
            if (OutputDiskFull)
                Append(DiskFullLine);
            Append(QStringLiteral("Can't create output file."));
        } else {
            outcome = JobOutcome::Converted;
            if (OutputExt == QStringLiteral(".mp3"))
                Append(QStringLiteral("Output audio file: ") + OutputFile);
            else
                Append(QStringLiteral("Output video file: ") + OutputFile);
        }
    }
    DeleteIntermediateFiles();
    End(outcome);
}

void ConversionJob::ShowProgress(const QString& chunk)
{
    QString text = chunk;
    if (TwoStage && !AudioStage) {
        text = RemoveConverterNoise(text);
        EnsureLastLine();
        if (const auto value = FlashProgressValue(text))
            ReplaceLast(FlashProgressPrefix + FlashValueWithTimeLeft(*value, Estimate));
    }
    const std::optional<double> done = LastTimeSeconds(text);
    if (!TwoStage || SecondStageDone) {
        EnsureLastLine();
        if (const auto value = SizeProgressValue(text))
            ReplaceLast(LineWithProgress(VideoProgressPrefix + *value, StageSeconds, done, Estimate));
    }
    if (AudioStage) {
        EnsureLastLine();
        if (const auto value = SizeProgressValue(text))
            ReplaceLast(LineWithProgress(AudioProgressPrefix + *value, StageSeconds, done, Estimate));
    }
    emit ProgressShown(Estimate.Percent().value_or(-1));
}

}  // namespace clipora
