#include "stages/ConverterStage.h"

#include "media/FileNames.h"
#include "media/FileSizeOf.h"
#include "media/PspVolume.h"
#include "media/FreeSpace.h"
#include "media/ProgressParse.h"
#include "process/PipeReader.h"

#include <QFile>
#include <algorithm>
#include <sys/stat.h>

namespace clipora {

namespace {

// The lines kept of what a converter printed after its last progress line.
constexpr qsizetype KeptLines = 20;

// What a converter stage left where it wrote.
struct StageOutput {
    bool There = false;      // the output exists, a result to go on with
    bool DiskFull = false;   // the stage failed with the volume full
};

// Asked while a failed stage's output is still there (deleting it gives its space back); a broken or
// empty output is deleted, as it is no result to report. Throws FileSizeError for an output whose
// size cannot be read.
StageOutput LookAtStageOutput(const QString& output, int exitCode)
{
    StageOutput found;
    found.DiskFull = exitCode != 0 && DiskFull(VolumeDoor::PlaceOf(output));
    if (!output.isEmpty() && FileExists(output) && (exitCode != 0 || FileSizeOf(output) == 0))
        QFile::remove(output);
    found.There = !output.isEmpty() && FileExists(output);
    return found;
}

// The picture the PSP's list shows beside a video, named as the handheld looks for it.
const QString PictureExt = QStringLiteral(".JPG");

struct ReservedNames {
    QString Output;
    bool Made = false;
};

// What the room check found: the refusal, or the place the output takes among the conversions
// under way on its volume.
struct RoomTaken {
    std::optional<QString> Refusal;
    std::optional<RoomLedger::Entry> Entry;
};

// On the folder's worker, so that the check and the place it takes are one step for that folder.
// A file FAT cannot hold is refused whatever room there is; the room is what the volume has free
// less what the conversions under way there will still write.
RoomTaken TakeRoom(RoomLedger& ledger, const QString& folder, std::optional<double> seconds, bool audio)
{
    RoomTaken taken;
    taken.Refusal = FileSizeRefusal(seconds, audio, FolderIsOnFat(folder));
    if (taken.Refusal)
        return taken;
    struct stat info {};
    const bool known = ::stat(QFile::encodeName(folder).constData(), &info) == 0;
    std::optional<std::int64_t> free = FolderFreeBytes(folder);
    if (free && known)
        free = std::max<std::int64_t>(*free - ledger.StillToWrite(info.st_dev), 0);
    taken.Refusal = SpaceRefusal(seconds, audio, free);
    if (!taken.Refusal && seconds && known)
        taken.Entry = ledger.Add(info.st_dev, EstimatedOutputBytes(*seconds, audio));
    return taken;
}

}  // namespace

ConverterStage::ConverterStage(StageKind kind, const StageContext& context, const QString& input, ConverterLines lines)
    : Stage(kind, context), Estimate(context.Environment.Clock), Lines(std::move(lines))
{
    Input = input;
}

ConverterStage::~ConverterStage() = default;

QString ConverterStage::ReadPipeText(int pipe)
{
    return ReadPipeChunks(pipe, ReadBufferSize).All;
}

bool ConverterStage::StartConverter(const QStringList& commandLine)
{
    Context.Log.Append(Lines.StartLine);
    if (!LaunchConverter(commandLine))
        return false;
    // A page job's empty line comes below the first converter's start line.
    Context.Log.ReleaseBlankLine();
    return true;
}

bool ConverterStage::LaunchConverter(const QStringList& commandLine)
{
    Run.reset();
    Records = ConverterOutput();
    AfterProgress.clear();
    ProgressSeen = false;
    auto run = std::make_unique<ConverterRun>();
    if (!run->Start(commandLine, Context.Folder.WorkingFolder())) {
        // The stage is over before the box: nothing of it acts while the user reads.
        StageResult result = NewResult();
        result.Message = QStringLiteral("Can't start convert process.");
        Finish(result);
        return false;
    }
    // Queued: the stage may end, and the run with it, which must not happen inside the run's own
    // handler.
    connect(run.get(), &ConverterRun::Woken, this, &ConverterStage::Poll, Qt::QueuedConnection);
    Run = std::move(run);
    Estimate.Restart();
    return true;
}

void ConverterStage::Release()
{
    Run.reset();
    // Its output is what it is now: the room it still took is given back.
    if (RoomEntry)
        Context.Environment.Room->Remove(*std::exchange(RoomEntry, std::nullopt));
}

void ConverterStage::Poll()
{
    if (IsOver() || !Run || Concluding)
        return;
    const QString text = ReadPipeText(Run->OutputFd());
    if (!text.isEmpty()) {
        const QStringList records = Records.Feed(text);
        // The latest progress of all that was read, not the last bytes: a block that ends with the
        // converter's summary still shows the progress printed before it.
        QString shown = records.isEmpty() ? text : records.last();
        for (qsizetype at = 0; at < records.size(); ++at) {
            const QString& record = records.at(at);
            const bool complete = at + 1 < records.size() || Records.LastComplete();
            if (HoldsProgress(record)) {
                shown = record;
                if (complete) {
                    ProgressSeen = true;
                    AfterProgress.clear();
                }
            } else if (complete) {
                AfterProgress << record;
                if (AfterProgress.size() > KeptLines)
                    AfterProgress.removeFirst();
            }
        }
        ShowProgress(shown);
    }
    Run->Rearm();
    // The end counts once the converter has exited and everything it printed has been read.
    if (!Run->Ended())
        return;
    ConverterEnded(Run->ExitCode());
}

bool ConverterStage::HoldsProgress(const QString& record) const
{
    return SizeProgressValue(record).has_value();
}

void ConverterStage::ShowProgress(const QString&) {}

void ConverterStage::ConverterEnded(int exitCode)
{
    Conclude(exitCode);
}

void ConverterStage::MarkFinalProgress()
{
    JobLog& log = Context.Log;
    for (const QString& prefix : Lines.ProgressPrefixes) {
        if (log.LastLine().startsWith(prefix.trimmed()))
            log.ReplaceLast(prefix + QStringLiteral("(100%)"));
    }
}

void ConverterStage::Conclude(int exitCode)
{
    Concluding = true;
    MarkFinalProgress();
    // The converter and its pipe go; what it left is asked of a volume that may not answer.
    Run.reset();
    const QString output = OutputFile;
    AskVolume<StageOutput>(
        VolumeDoor::PlaceOf(output), [output, exitCode] { return LookAtStageOutput(output, exitCode); },
        [this](const VolumeAnswer<StageOutput>& answer) {
            StageResult result = NewResult();
            if (answer.Failure) {
                // An output that cannot be read is no result either; the job ends here all the same.
                try {
                    std::rethrow_exception(answer.Failure);
                } catch (const std::exception& error) {
                    if (!std::exchange(SizeErrorReported, true))
                        result.ErrorReport = QString::fromStdString(error.what());
                }
                Finish(result);
                return;
            }
            result.Succeeded = answer.Value->There;
            result.DiskFull = answer.Value->DiskFull;
            if (result.Succeeded) {
                result.File = OutputFile;
                HandOver(OutputFile);
                AddFacts(result);
            }
            Finish(result);
        });
}

void ConverterStage::ReserveOutput(const QString& title, const QString& ext, bool withPicture,
                                   std::function<void()> reserved)
{
    const QString folder = Context.Request.Folder;
    const QString companion = withPicture ? PictureExt : QString();
    AskVolume<ReservedNames>(
        folder,
        [folder, title, ext, companion] {
            const auto [name, made] = ReserveOutputName(folder, title, ext, companion);
            return ReservedNames{name, made};
        },
        [this, companion, reserved = std::move(reserved)](const VolumeAnswer<ReservedNames>& answer) {
            const ReservedNames names = answer.Value.value_or(ReservedNames{});
            OutputFile = names.Output;
            if (RoomEntry)
                Context.Environment.Room->Name(*RoomEntry, OutputFile);
            if (names.Made) {
                Own(OutputFile);
                if (!companion.isEmpty()) {
                    PictureFile = CompanionPath(OutputFile, companion);
                    Own(PictureFile);
                }
            }
            reserved();
        },
        // Made after the stage gave up: the names are nobody's.
        [companion](const ReservedNames& names) {
            if (!names.Made)
                return;
            DeleteFileIfExists(names.Output);
            if (!companion.isEmpty())
                DeleteFileIfExists(CompanionPath(names.Output, companion));
        });
}

void ConverterStage::CheckRoom(const std::optional<SourceStreams>& streams, std::function<void()> then)
{
    const QString folder = Context.Request.Folder;
    const std::optional<double> seconds = streams ? streams->Seconds : std::nullopt;
    const bool audio = Lines.Audio;
    const std::shared_ptr<RoomLedger> ledger = Context.Environment.Room;
    AskVolume<RoomTaken>(
        folder, [ledger, folder, seconds, audio] { return TakeRoom(*ledger, folder, seconds, audio); },
        [this, then = std::move(then)](const VolumeAnswer<RoomTaken>& answer) {
            const RoomTaken taken = answer.Value.value_or(RoomTaken{});
            if (!taken.Refusal) {
                RoomEntry = taken.Entry;
                then();
                return;
            }
            // The stage ends before the box: nothing of it can act while the user reads.
            StageResult result = NewResult();
            result.Message = *taken.Refusal;
            Finish(result);
        },
        // Taken after the stage gave up: the place is nobody's.
        [ledger](const RoomTaken& taken) {
            if (taken.Entry)
                ledger->Remove(*taken.Entry);
        });
}

}  // namespace clipora
