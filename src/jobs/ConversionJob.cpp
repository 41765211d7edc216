// The job's life: its start from the user's choices, the log it writes, and its one end.
#include "jobs/ConversionJob.h"

#include "base/Text.h"
#include "media/FreeSpace.h"
#include "ytdlp/YtDlp.h"

#include <QDir>
#include <utility>

namespace clipora {

ConversionJob::ConversionJob(JobEnvironment environment, QObject* parent)
    : QObject(parent), Environment(std::move(environment)), AppFolder(Environment.AppFolder), Transfer(IdHTTP),
      Helper(ToolProcess), Estimate(Environment.Clock)
{
    ApplyHttpSettings();
    connect(&Watch, &ConverterWatch::Woken, this, &ConversionJob::TimerTimer);
    connect(&Transfer, &HttpTransfer::Finished, this, [this](const QString& text, const QString& error) {
        if (auto done = std::exchange(TransferDone, nullptr))
            done(text, error);
    });
    connect(&Helper, &ToolRun::Finished, this, [this](const HelperToolResult& run) {
        if (auto done = std::exchange(HelperDone, nullptr))
            done(run);
    });
    connect(&Transfer, &HttpTransfer::Status, this, &ConversionJob::IdHTTPStatus);
    connect(&Transfer, &HttpTransfer::WorkBegin, this, &ConversionJob::IdHTTPWorkBegin);
    connect(&Transfer, &HttpTransfer::Work, this, &ConversionJob::IdHTTPWork);
}

ConversionJob::~ConversionJob()
{
    Transfer.Cancel();
    Helper.Stop();
    // A converter still running goes with the program; its files are the shut-down's to delete.
    if (!ProcessInfo.IsNull() && ProcessInfo.ExitCode() == StillActive)
        ProcessInfo.Terminate(0);
}

bool ConversionJob::Start(const JobRequest& request)
{
    if (Active)
        return false;
    Choice = request;
    Active = true;
    ResetJob();
    LastLine.clear();
    SizeErrorReported = false;
    if (Choice.PageInput) {
        TwoStage = true;
        SecondStageDone = Choice.Mp3;
        DownloadYouTubeVideo(Choice.Input);
    } else {
        StartLocalJob();
    }
    return true;
}

void ConversionJob::Append(const QString& line)
{
    LastLine = line;
    emit LogAppended(line);
}

void ConversionJob::ReplaceLast(const QString& line)
{
    LastLine = line;
    emit LogLastReplaced(line);
}

void ConversionJob::EnsureLastLine()
{
    emit LogLineEnsured();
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
    EndSteps();
    ProcessInfo.Terminate(1);
    // What the stopped stage wrote is no result, and nothing is left to read its input.
    DeleteFileIfExists(OutputFile);
    DeleteIntermediateFiles();
}

// Whatever runs beside the event loop for the job ends here, and nothing of it is delivered later.
void ConversionJob::EndSteps()
{
    TransferDone = nullptr;
    HelperDone = nullptr;
    Transfer.Cancel();
    ToolWork.Cancel();
    Stream.reset();
    Helper.Stop();
    Watch.Stop();
}

void ConversionJob::End(JobOutcome outcome)
{
    if (!Active)
        return;
    if (PageLinePending) {
        PageLinePending = false;
        Append(QString());
    }
    EndSteps();
    DeleteIntermediateFiles();
    // A name the job made for an output that did not come stays no one's.
    if (outcome != JobOutcome::Converted && !OutputFile.isEmpty() && OutputFile == ReservedOutput)
        DeleteFileIfExists(OutputFile);
    const QString output = outcome == JobOutcome::Converted ? OutputFile : QString();
    Active = false;
    ResetJob();
    emit Finished(outcome, output);
}

void ConversionJob::StartLocalJob()
{
    const QString input = Choice.Input;
    VideoTitle = TitleFromPath(input);
    const QString ext = AsciiLower(ExtensionOf(input));
    if (ext == ".flv" || ext == ".swf") {
        ConverterStarted = true;
        TwoStage = true;
        SecondStageDone = Choice.Mp3;
        try {
            OutputFile = JobTempPath(VideoTitle + ".avi");
        } catch (const TempFileError& error) {
            // The job never started: the user hears why and gets the controls back.
            OutputFile.clear();
            emit MessageRequested(error.Message);
            End(JobOutcome::Failed);
            return;
        }
        StartConverter(MencoderAviForm(AppFolder, input, OutputFile));
        return;
    }
    StartDirectConversion(input);
}

// FFmpeg straight from `input`: the PSP video, or the MP3 with the mp3 option; an MP3 of a
// source without sound ends the job instead.
void ConversionJob::StartDirectConversion(const QString& input)
{
    AudioStage = Choice.Mp3;
    if (!AudioStage) {
        ConverterStarted = true;
        StartPspStage(input);
        return;
    }
    // Asked before the job owns a converter: the ticks that run meanwhile must leave an earlier
    // stage's ended converter alone.
    if (!Probe(input, [this, input](const std::optional<SourceStreams>& streams) {
            ContinueDirectConversion(input, streams);
        }))
        ContinueDirectConversion(input, std::nullopt);
}

void ConversionJob::ContinueDirectConversion(const QString& input, const std::optional<SourceStreams>& streams)
{
    if (streams && !streams->Audio) {
        EndWithoutAudio();
        return;
    }
    StageSeconds = streams ? streams->Seconds.value_or(0) : 0;
    if (RefusedForSpace(streams))
        return;
    ConverterStarted = true;
    OutputFile = MakeOutputFileName();
    StartConverter(FfmpegAudioForm(AppFolder, input, OutputFile, VideoTitle));
}

// An MP3 is wanted of a source without sound: the user hears why nothing comes of it, and no
// intermediate file of the job stays.
void ConversionJob::EndWithoutAudio()
{
    DeleteIntermediateFiles();
    Append(QStringLiteral("The source has no audio."));
    Append(QStringLiteral("Can't create output file."));
    OutputFile.clear();
    End(JobOutcome::Failed);
}

// Before a stage writes into the output folder: an output its volume has no room for is not begun.
// The user hears why, and the job ends.
bool ConversionJob::RefusedForSpace(const std::optional<SourceStreams>& streams, std::int64_t ownBytes)
{
    std::optional<std::int64_t> room = FolderFreeBytes(Choice.Folder);
    if (room)
        *room += ownBytes;
    const std::optional<QString> refusal = SpaceRefusal(streams ? streams->Seconds : std::nullopt, AudioStage, room);
    if (!refusal)
        return false;
    ProcessInfo.Terminate(1);
    Watch.Stop();
    emit MessageRequested(*refusal);
    DeleteIntermediateFiles();
    End(JobOutcome::Failed);
    return true;
}

// A path for an intermediate file in the job's own folder, made at the first need by this user
// alone (mode 0700): nobody else reads the job's files or plants a link under their names.
QString ConversionJob::JobTempPath(const QString& name)
{
    if (JobFolder.isEmpty())
        JobFolder = MakeTempFolder();
    return MakeTempFileName(JobFolder + name, Environment.TempNameCounterStart());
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
    AudioStage = false;
    ConverterStarted = false;
    TwoStage = false;
    SecondStageDone = false;
    AwaitingProbe = false;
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
    OutputDiskFull = false;
}

// The output's name is the job's from the moment it is chosen: the file is made here, new, so a
// file that another program puts there meanwhile is neither overwritten nor deleted as the job's.
QString ConversionJob::MakeOutputFileName()
{
    OutputExt = AudioStage ? QStringLiteral(".mp3") : QStringLiteral(".mp4");
    constexpr int ReserveTries = 100;
    for (int attempt = 0; attempt < ReserveTries; ++attempt) {
        const QString name = FreeOutputFileName(Choice.Folder, VideoTitle, OutputExt);
        if (name.isEmpty())
            return name;
        QFile reserved(name);
        if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            ReservedOutput = name;
            return name;
        }
        // A folder that takes no new file: the converter fails on it and says so.
        if (!PathTaken(name))
            return name;
    }
    return {};
}

}  // namespace clipora
