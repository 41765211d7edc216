// The monitor: every 100 ms it drains the converter's output into the progress line, and once the
// converter has ended it chains the next stage or finishes the job. A tick never waits.
#include "app/CliporaForm.h"

#include "app/Desktop.h"
#include "media/FileNames.h"
#include "media/FileSizeOf.h"
#include "media/ProgressParse.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <optional>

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

void TCliporaForm::TimerTimer()
{
    if (TimerBusy)
        return;
    std::optional<QString> sizeError;
    {
        BusyScope busy(TimerBusy);
        QCoreApplication::processEvents();
        const QString text = ReadPipeText(Pipes.StdOutRead);
        Watch.Rearm();
        if (!text.isEmpty()) {
            ShowProgress(text);
            return;
        }
        if (ProcessInfo.IsNull())
            return;
        const int exitCode = ProcessInfo.ExitCode();
        if (exitCode == StillActive || ConvertButton->isEnabled() || !ConverterStarted)
            return;
        try {
            HandleStageEnd(exitCode);
        } catch (const FileSizeError& error) {
            // The job stays as it is, so a later tick handles this stage's end again.
            sizeError = QString::fromStdString(error.what());
        }
    }
    // Reported once this slot has returned: Qt does not deliver the timer again while its slot
    // runs, and the ticks must go on while the report is open.
    if (sizeError && !SizeErrorReported) {
        SizeErrorReported = true;
        QTimer::singleShot(0, this, [this, message = *sizeError] { Seam().ReportError(this, message); });
    }
}

void TCliporaForm::HandleStageEnd(int exitCode)
{
    Watch.Stop();
    MarkFinalProgress();
    DeleteFileIfExists(SourceFile);
    // A converter that failed may leave a broken file behind; it is no result to report.
    if (!OutputFile.isEmpty() && FileExists(OutputFile) && (exitCode != 0 || FileSizeOf(OutputFile) == 0))
        QFile::remove(OutputFile);

    const bool outputThere = !OutputFile.isEmpty() && FileExists(OutputFile);
    if (!AudioStage && AudioCheckBox->isChecked() && outputThere) {
        const std::optional<SourceStreams> streams = ProbeSource(OutputFile);
        if (streams && !streams->Audio) {
            DeleteFileIfExists(OutputFile);
            EndWithoutAudio();
            return;
        }
        AudioStage = true;
        SourceFile = OutputFile;
        OutputFile = MakeOutputFileName();
        StartConverter(FfmpegAudioForm(AppFolder, SourceFile, OutputFile, VideoTitle));
    } else if (TwoStage && !SecondStageDone && outputThere) {
        SecondStageDone = true;
        SourceFile = OutputFile;
        StartPspStage(SourceFile);
    } else {
        FinishJob();
    }
}

void TCliporaForm::MarkFinalProgress()
{
    if (Log.Count() == 0)
        return;
    if (Log.Last().left(23) == QStringLiteral("Converting video format"))
        Log.ReplaceLast(QStringLiteral("Converting video format (100%)"));
    if (Log.Last().left(29) == QStringLiteral("Converting flash video format"))
        Log.ReplaceLast(QStringLiteral("Converting flash video format (100%)"));
}

void TCliporaForm::FinishJob()
{
    if (!OutputFile.isEmpty()) {
        if (!FileExists(OutputFile))
            Log.Append(QStringLiteral("Can't create output file."));
        else if (OutputExt == QStringLiteral(".mp3"))
            Log.Append(QStringLiteral("Output audio file: ") + OutputFile);
        else
            Log.Append(QStringLiteral("Output video file: ") + OutputFile);
    }
    DeleteIntermediateFiles();
    SetControlsEnabled(true);
    ResetJob();
}

void TCliporaForm::ShowProgress(const QString& chunk)
{
    if (ConvertButton->isEnabled()) {
        SetControlsEnabled(false);
        QCoreApplication::processEvents();
    }
    QString text = chunk;
    if (TwoStage && !AudioStage) {
        text = RemoveConverterNoise(text);
        Log.EnsureLastLine();
        if (const auto value = FlashProgressValue(text))
            Log.ReplaceLast(FlashProgressPrefix + *value);
    }
    if (!TwoStage || SecondStageDone) {
        Log.EnsureLastLine();
        if (const auto value = SizeProgressValue(text))
            Log.ReplaceLast(VideoProgressPrefix + *value);
    }
    if (AudioStage) {
        Log.EnsureLastLine();
        if (const auto value = SizeProgressValue(text))
            Log.ReplaceLast(AudioProgressPrefix + *value);
    }
    Log.CaretToEnd();
}

}  // namespace clipora
