// The monitor: at every tick (the window's timer, or the converter's output ending or its exit) it
// drains the converter's output into the progress line, and once the converter has ended it
// chains the next stage or finishes the job. A tick never waits.
#include "jobs/ConversionJob.h"

#include "media/FileSizeOf.h"
#include "media/FreeSpace.h"
#include "media/ProgressEstimate.h"
#include "media/ProgressParse.h"

#include <QFile>
#include <algorithm>
#include <array>

namespace clipora {

namespace {

// What a converter stage left in the output folder.
struct StageOutput {
    bool There = false;      // the output exists, a result to go on with
    bool DiskFull = false;   // the stage failed with the folder's volume full
};

// Asked while a failed stage's output is still there (deleting it gives its space back); a broken
// or empty output is deleted, as it is no result to report. Throws FileSizeError for an output
// whose size cannot be read.
StageOutput LookAtStageOutput(const QString& output, const QString& folder, int exitCode)
{
    StageOutput found;
    found.DiskFull = exitCode != 0 && DiskFull(folder);
    if (!output.isEmpty() && FileExists(output) && (exitCode != 0 || FileSizeOf(output) == 0))
        QFile::remove(output);
    found.There = !output.isEmpty() && FileExists(output);
    return found;
}

// The handheld shows a video's picture only when the file holds at most 8 KB; FFmpeg's JPEG
// qualities are tried from fine to coarse until one fits, and a picture is made in seconds.
constexpr std::int64_t PictureBytesLimit = 8 * 1024;
constexpr std::array<int, 4> PictureQualities = {3, 8, 16, 31};
constexpr std::chrono::seconds PictureTimeLimit{30};

// What a picture stage left on the volume.
struct PictureLook {
    std::int64_t Bytes = 0;
    bool Renewed = false;   // too large, and made anew as an empty file of the job's
};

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
    // An idle job reads nothing: output that comes after its end is nobody's. While a box of the
    // job is open, nothing of it acts.
    if (TimerBusy || !Active || Holds > 0 || !Current || !Current->RunsConverter())
        return;
    BusyScope busy(TimerBusy);
    ConverterRun& converter = *Current->Converter;
    const QString text = ReadPipeText(converter.OutputFd());
    converter.Rearm();
    if (!text.isEmpty()) {
        ShowProgress(text);
        return;
    }
    // The prober beside the converter is still to answer: its answer decides what the end means.
    if (Current->Tool)
        return;
    // The end counts once the converter has exited and everything it printed has been read.
    if (!converter.Ended())
        return;
    if (converter.ExitCode() != 0 && RetryWithoutSubtitles())
        return;
    HandleStageEnd(converter.ExitCode());
}

void ConversionJob::HandleStageEnd(int exitCode)
{
    MarkFinalProgress();
    // The stage is over: its converter and pipe go, and its intermediate input with them.
    EndStage();
    DeleteFileIfExists(SourceFile);
    // What the stage left in the output folder, asked of a folder that may not answer; nothing of
    // the job runs meanwhile.
    const QString output = OutputFile;
    const QString folder = Choice.Folder;
    AskVolume<StageOutput>(
        [output, folder, exitCode] { return LookAtStageOutput(output, folder, exitCode); },
        [this](const StageOutput& found) {
            OutputDiskFull = found.DiskFull;
            if (found.There && Plan.empty() && !PictureFile.isEmpty()) {
                MakePicture(PictureQualities.front());
                return;
            }
            if (!found.There || Plan.empty()) {
                FinishJob(found.There);
                return;
            }
            // What this stage wrote is what the next one reads, and goes when that one ends.
            SourceFile = OutputFile;
            NextStage(SourceFile);
        },
        [this](const std::exception_ptr& failure) {
            // An output that cannot be read is no result either; the job ends here all the same.
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                if (!std::exchange(SizeErrorReported, true))
                    emit ErrorReported(QString::fromStdString(error.what()));
            }
            DeleteOnVolume(OutputFile);
            Append(QStringLiteral("Can't create output file."));
            OutputFile.clear();
            End(JobOutcome::Failed);
        });
}

void ConversionJob::MakePicture(int quality)
{
    JobStage& stage = BeginStage(StageKind::Picture);
    stage.Tool = std::make_unique<ToolRun>();
    connect(stage.Tool.get(), &ToolRun::Finished, this,
            [this, quality, serial = stage.Serial](const HelperToolResult& run) {
                if (IsCurrent(serial))
                    PictureMade(quality, run.End == HelperToolEnd::Exited && run.ExitCode == 0);
            },
            Qt::QueuedConnection);
    ChildOptions options;
    options.WorkingFolder = WorkingFolder();
    // The page's own picture when it has one; else a tenth into the video, past a title card or a
    // fade from black.
    const QStringList form = PagePicture.isEmpty()
                                 ? FfmpegPictureForm(AppFolder, OutputFile, PictureFile, StageSeconds / 10, quality,
                                                     PictureSource::Video)
                                 : FfmpegPictureForm(AppFolder, PagePicture, PictureFile, 0, quality, PictureSource::Image);
    if (!stage.Tool->Start(form, {PictureTimeLimit, {}}, options))
        PictureMade(quality, false);
}

void ConversionJob::PictureMade(int quality, bool madeByFfmpeg)
{
    EndStage();
    const QString picture = PictureFile;
    // The video is the result; a picture that cannot be made leaves it without one, as a file
    // copied there by hand is.
    const auto withoutPicture = [this] {
        DeleteOnVolume(PictureFile);
        PictureFile.clear();
        FinishJob(true);
    };
    AskVolume<PictureLook>(
        [picture] {
            PictureLook look{FileExists(picture) ? FileSizeOf(picture) : 0, false};
            // A picture too large is made again under the same name, from an empty file: some FAT
            // drivers cannot shorten one.
            if (look.Bytes > PictureBytesLimit)
                look.Renewed = RenewEmptyFile(picture);
            return look;
        },
        [this, quality, madeByFfmpeg, withoutPicture](const PictureLook& look) {
            if (madeByFfmpeg && look.Bytes > 0 && look.Bytes <= PictureBytesLimit) {
                FinishJob(true);
                return;
            }
            // A page's picture FFmpeg cannot read gives way to a frame of the video.
            if (!madeByFfmpeg && !PagePicture.isEmpty()) {
                PagePicture.clear();
                MakePicture(PictureQualities.front());
                return;
            }
            const auto next = std::find(PictureQualities.begin(), PictureQualities.end(), quality) + 1;
            if (madeByFfmpeg && look.Renewed && next < PictureQualities.end()) {
                MakePicture(*next);
                return;
            }
            // A name another program took while it was made anew is that program's.
            if (look.Bytes > PictureBytesLimit && !look.Renewed)
                PictureFile.clear();
            withoutPicture();
        },
        [withoutPicture](const std::exception_ptr&) { withoutPicture(); });
}

void ConversionJob::MarkFinalProgress()
{
    if (LastLine.left(23) == QStringLiteral("Converting video format"))
        ReplaceLast(QStringLiteral("Converting video format (100%)"));
    if (LastLine.left(29) == QStringLiteral("Converting flash video format"))
        ReplaceLast(QStringLiteral("Converting flash video format (100%)"));
}

void ConversionJob::FinishJob(bool outputThere)
{
    JobOutcome outcome = JobOutcome::Failed;
    if (!OutputFile.isEmpty()) {
        if (!outputThere) {
            if (OutputDiskFull)
                Append(DiskFullLine);
            Append(QStringLiteral("Can't create output file."));
        } else {
            outcome = JobOutcome::Converted;
            RecordConvertedPage();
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
    // Which lines a stage shows: MEncoder's flash line (and the video line where its output has
    // FFmpeg's markers, when an MP3 follows); the video line of FFmpeg; the video and then the audio
    // line of an MP3 stage, the audio one shown.
    const StageKind kind = Current->Kind;
    QString text = chunk;
    if (kind == StageKind::Mencoder) {
        text = RemoveConverterNoise(text);
        EnsureLastLine();
        if (const auto value = FlashProgressValue(text))
            ReplaceLast(FlashProgressPrefix + FlashValueWithTimeLeft(*value, Estimate));
    }
    const std::optional<double> done = LastTimeSeconds(text);
    if (kind != StageKind::Mencoder || Choice.Mp3) {
        EnsureLastLine();
        if (const auto value = SizeProgressValue(text))
            ReplaceLast(LineWithProgress(VideoProgressPrefix + *value, StageSeconds, done, Estimate));
    }
    if (kind == StageKind::Mp3Audio) {
        EnsureLastLine();
        if (const auto value = SizeProgressValue(text))
            ReplaceLast(LineWithProgress(AudioProgressPrefix + *value, StageSeconds, done, Estimate));
    }
    emit ProgressShown(Estimate.Percent().value_or(-1));
}

}  // namespace clipora
