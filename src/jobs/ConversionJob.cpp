// The job's life: its start from the user's choices, the log it writes, and its one end.
#include "jobs/ConversionJob.h"

#include "base/BoundedCall.h"
#include "base/Text.h"
#include "media/FreeSpace.h"
#include "media/PspVolume.h"
#include "ytdlp/YtDlp.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

namespace clipora {

ConversionJob::ConversionJob(JobEnvironment environment, QObject* parent)
    : QObject(parent), Environment(std::move(environment)), AppFolder(Environment.AppFolder),
      Estimate(Environment.Clock)
{
    ApplyHttpSettings();
}

ConversionJob::~ConversionJob()
{
    // Whatever the stage under way still runs goes with it, and the job's own folder with it; the
    // output is the shut-down's to delete.
    Current.reset();
    DeleteIntermediateFiles();
}

bool ConversionJob::Start(const JobRequest& request)
{
    if (Active)
        return false;
    Choice = request;
    Active = true;
    ++JobSerial;
    ResetJob();
    LastLine.clear();
    LineWritten = false;
    SizeErrorReported = false;
    if (!Choice.PageInput)
        StartLocalJob();
    else if (Choice.OnlyNew)
        SkipConvertedPage();
    else
        StartPageJob();
    return true;
}

QString JobEnvironment::DefaultRecordFolder()
{
    const QString data = OwnToolFolderFromEnvironment();
    return data.isEmpty() ? QString() : data + QStringLiteral("converted/");
}

void ConversionJob::Append(const QString& line)
{
    LastLine = line;
    LineWritten = true;
    emit LogAppended(line);
}

void ConversionJob::ReplaceLast(const QString& line)
{
    LastLine = line;
    LineWritten = true;
    emit LogLastReplaced(line);
}

void ConversionJob::EnsureLastLine()
{
    emit LogLineEnsured();
}

bool ConversionJob::ShowMessage(const QString& text)
{
    const unsigned serial = JobSerial;
    ++Holds;
    emit MessageRequested(text);
    --Holds;
    return StillRunning(serial);
}

JobStage& ConversionJob::BeginStage(StageKind kind)
{
    EndStage();
    Current = std::make_unique<JobStage>(kind, ++StageSerial);
    return *Current;
}

void ConversionJob::EndStage()
{
    // What the stage ran (its converter and that one's group, its tool, request or worker) ends
    // here, and nothing of it is delivered later: its pipes and notifiers go with it.
    Current.reset();
}

void ConversionJob::Stop()
{
    if (!Active)
        return;
    Halt();
    Append(QStringLiteral("Stopped."));
    Append(QString());
    End(JobOutcome::Stopped);
}

void ConversionJob::EndForShutdown()
{
    if (!Active)
        return;
    Halt();
    End(JobOutcome::Failed);
}

void ConversionJob::Halt()
{
    PageLinePending = false;
    EndStage();
    // What the stopped stage wrote is no result, and nothing is left to read its input.
    DeleteOnVolume(OutputFile);
    DeleteOnVolume(PictureFile);
    DeleteIntermediateFiles();
}

void ConversionJob::DeleteOnVolume(const QString& path, std::optional<std::chrono::milliseconds> wait)
{
    if (!path.isEmpty())
        CallWithin<bool>(wait.value_or(Environment.VolumeTimeLimit), [path] {
            DeleteFileIfExists(path);
            return true;
        });
}

void ConversionJob::EndStalled()
{
    EndStage();
    Append(VolumeStalledLine);
    // The folder may answer some day: the name the job made there goes then, on a thread that
    // nobody waits for.
    DeleteOnVolume(ReservedOutput, std::chrono::milliseconds{0});
    DeleteOnVolume(PictureFile, std::chrono::milliseconds{0});
    ReservedOutput.clear();
    PictureFile.clear();
    OutputFile.clear();
    End(JobOutcome::Failed);
}

void ConversionJob::End(JobOutcome outcome)
{
    if (!Active)
        return;
    if (PageLinePending) {
        PageLinePending = false;
        Append(QString());
    }
    EndStage();
    Plan.clear();
    DeleteIntermediateFiles();
    // A name the job made for an output that did not come stays no one's.
    if (outcome != JobOutcome::Converted && !OutputFile.isEmpty() && OutputFile == ReservedOutput)
        DeleteOnVolume(OutputFile);
    if (outcome != JobOutcome::Converted)
        DeleteOnVolume(PictureFile);
    const QString output = outcome == JobOutcome::Converted ? OutputFile : QString();
    Active = false;
    ResetJob();
    emit Finished(outcome, output);
}

void ConversionJob::StartLocalJob()
{
    const QString input = Choice.Input;
    VideoTitle = TitleFromPath(input);
    SubtitlesBeside = input;
    const QString ext = AsciiLower(ExtensionOf(input));
    if (ext == ".flv" || ext == ".swf")
        Plan = {StageKind::Mencoder};
    else
        Plan = {Choice.Mp3 ? StageKind::Probe : StageKind::PspVideo};
    NextStage(input);
}

// What follows the stage that wrote `input` (or the user's own file, at the start): Flash video
// goes through MEncoder first; then the PSP video, or the MP3 once the prober has said what the
// source holds. Every way into a job plans its stages before it comes here.
void ConversionJob::NextStage(const QString& input)
{
    if (Plan.empty()) {
        FinishJob(false);
        return;
    }
    const StageKind kind = Plan.front();
    Plan.pop_front();
    switch (kind) {
    case StageKind::Mencoder:
        Plan = {Choice.Mp3 ? StageKind::Probe : StageKind::PspVideo};
        StartMencoderStage(input);
        return;
    case StageKind::PspVideo:
        StartPspStage(input);
        return;
    case StageKind::Probe:
        StartProbeStage(input);
        return;
    default:
        FinishJob(false);
        return;
    }
}

// The stage under way writes sound.
bool ConversionJob::AudioStage() const
{
    return Current && Current->Kind == StageKind::Mp3Audio;
}

// An MP3 is wanted of a source without sound: the user hears why nothing comes of it, and no
// intermediate file of the job stays.
void ConversionJob::EndWithoutAudio()
{
    EndStage();
    DeleteIntermediateFiles();
    Append(QStringLiteral("The source has no audio."));
    Append(QStringLiteral("Can't create output file."));
    OutputFile.clear();
    End(JobOutcome::Failed);
}

// Before a stage writes into the output folder: an output its volume has no room for is not begun.
// The user hears why, and the job ends.
namespace {

// What a stage's output may take on the output folder's volume.
struct VolumeRoom {
    std::optional<std::int64_t> Free;   // the bytes still free, the stage's own output counted
    bool Fat = false;                   // FAT's largest file applies
};

}  // namespace

void ConversionJob::CheckRoom(const std::optional<SourceStreams>& streams, const QString& ownOutput,
                              std::function<void()> then)
{
    const QString folder = Choice.Folder;
    const std::optional<double> seconds = streams ? streams->Seconds : std::nullopt;
    const bool audio = AudioStage();
    const unsigned stage = Current ? Current->Serial : 0;
    AskVolume<VolumeRoom>(
        [folder, ownOutput] {
            VolumeRoom room{FolderFreeBytes(folder), FolderIsOnFat(folder)};
            if (room.Free && !ownOutput.isEmpty())
                *room.Free += QFileInfo(ownOutput).size();
            return room;
        },
        [this, seconds, audio, stage, then = std::move(then)](const VolumeRoom& room) {
            if (!IsCurrent(stage))
                return;
            // A file FAT cannot hold is refused whatever room there is.
            std::optional<QString> refusal = FileSizeRefusal(seconds, audio, room.Fat);
            if (!refusal)
                refusal = SpaceRefusal(seconds, audio, room.Free);
            if (!refusal) {
                then();
                return;
            }
            // The stage ends before the box: nothing of it can act while the user reads.
            EndStage();
            if (ShowMessage(*refusal))
                End(JobOutcome::Failed);
        });
}

// A path for an intermediate file in the job's own folder, made at the first need by this user
// alone (mode 0700): nobody else reads the job's files or plants a link under their names.
QString ConversionJob::JobTempPath(const QString& name)
{
    if (JobFolder.isEmpty())
        JobFolder = MakeTempFolder();
    return MakeTempFileName(JobFolder + name, Environment.TempNameCounterStart());
}

QString ConversionJob::WorkingFolder()
{
    try {
        if (JobFolder.isEmpty())
            JobFolder = MakeTempFolder();
        return JobFolder;
    } catch (const TempFileError&) {
        return QStringLiteral("/");
    }
}

// The intermediate input of the current stage and the job's own folder with all in it, wherever
// a job ends: none of them may outlive it.
void ConversionJob::DeleteIntermediateFiles()
{
    DeleteFileIfExists(SourceFile);
    if (!JobFolder.isEmpty())
        QDir(JobFolder).removeRecursively();
    JobFolder.clear();
}

void ConversionJob::ResetJob()
{
    Plan.clear();
    PageLinePending = false;
    OutputFile.clear();
    SourceFile.clear();
    VideoTitle.clear();
    VideoId.clear();
    VideoToken.clear();
    OutputExt.clear();
    VideoUrl.clear();
    StageSeconds = 0;
    ReservedOutput.clear();
    PictureFile.clear();
    SubtitlesBeside.clear();
    PageSoundLanguage.clear();
    PagePicture.clear();
    OutputDiskFull = false;
}

// The output's name is the job's from the moment it is chosen: the file is made here, new, so a
// file that another program puts there meanwhile is neither overwritten nor deleted as the job's.
// Asked of the output folder with a bounded wait, not beside the event loop: the converter starts
// within the click, and a folder that does not answer ends the job after that wait.
namespace {

// The picture the PSP's list shows beside a video, named as the handheld looks for it.
const QString PictureExt = QStringLiteral(".JPG");

struct ReservedNames {
    QString Output;
    bool Made = false;
    bool WithPicture = false;
};

}  // namespace

bool ConversionJob::ReserveOutputFile()
{
    const bool audio = AudioStage();
    const QString ext = audio ? QStringLiteral(".mp3") : QStringLiteral(".mp4");
    const QString folder = Choice.Folder;
    const QString title = VideoTitle;
    const std::optional<ReservedNames> made =
        CallWithin<ReservedNames>(Environment.VolumeTimeLimit, [folder, title, ext, audio] {
            // Reading the volumes asks the stick too, so it is asked within the same time limit.
            const bool withPicture = !audio && IsPspVideoFolder(folder, ReadVolumes());
            const auto [name, reserved] = ReserveOutputName(folder, title, ext, withPicture ? PictureExt : QString());
            return ReservedNames{name, reserved, withPicture};
        });
    if (!made) {
        EndStalled();
        return false;
    }
    OutputExt = ext;
    OutputFile = made->Output;
    if (made->Made) {
        ReservedOutput = made->Output;
        if (made->WithPicture)
            PictureFile = CompanionPath(made->Output, PictureExt);
    }
    return true;
}

QString ConversionJob::MakeOutputFileName()
{
    OutputExt = AudioStage() ? QStringLiteral(".mp3") : QStringLiteral(".mp4");
    const auto [name, reserved] = ReserveOutputName(Choice.Folder, VideoTitle, OutputExt);
    if (reserved)
        ReservedOutput = name;
    return name;
}

}  // namespace clipora
