// The converter stages (MEncoder, FFmpeg's PSP video and MP3) and the prober, beside a PSP stage's
// converter or as a stage of its own before the MP3; and reading what a converter prints.
#include "jobs/ConversionJob.h"

#include "process/PipeReader.h"

#include <QFileInfo>
#include <utility>

namespace clipora {

namespace {

// The prober's answer is a few hundred bytes; a tool that talks without end is not it.
constexpr qsizetype ProbeAnswerLimit = 1 << 20;

}  // namespace

bool ConversionJob::StartConverter(const QStringList& commandLine)
{
    Append(AudioStage() ? QStringLiteral("Start convert audio ...") : QStringLiteral("Start convert video ..."));
    if (!LaunchConverter(commandLine))
        return false;
    // A page job's empty line comes below the first converter's start line.
    if (std::exchange(PageLinePending, false))
        Append(QString());
    return true;
}

// The process part of a start: the stage's converter, or the box that says it cannot run.
bool ConversionJob::LaunchConverter(const QStringList& commandLine)
{
    auto converter = std::make_unique<ConverterRun>();
    if (converter->Start(commandLine, WorkingFolder())) {
        // Queued: the tick may end the stage, and the run with it, which must not happen inside
        // the run's own handler.
        connect(converter.get(), &ConverterRun::Woken, this, &ConversionJob::TimerTimer, Qt::QueuedConnection);
        Current->Converter = std::move(converter);
        Estimate.Restart();
        return true;
    }
    // The stage is over before the box: nothing of it acts while the user reads.
    EndStage();
    if (ShowMessage(QStringLiteral("Can't start convert process.")))
        End(JobOutcome::Failed);
    return false;
}

void ConversionJob::StartMencoderStage(const QString& input)
{
    BeginStage(StageKind::Mencoder);
    try {
        // A page's AVI is named after its video id, which names its FLV too.
        OutputFile = JobTempPath((Choice.PageInput ? SafeTempNamePart(VideoId) : VideoTitle) + ".avi");
    } catch (const TempFileError& error) {
        OutputFile.clear();
        if (Choice.PageInput) {
            Append(QStringLiteral("Can't analysis Youtube web page."));
            EndPageStep();
            return;
        }
        // The job never started: the user hears why and gets the controls back.
        EndStage();
        if (ShowMessage(error.Message))
            End(JobOutcome::Failed);
        return;
    }
    StartConverter(MencoderAviForm(AppFolder, input, OutputFile));
}

// FFmpeg's PSP stage on `input`. The form for a source with a picture and sound, which nearly
// every source is, starts at once; the prober, started beside it, answers while FFmpeg is still
// loading, so a job does not wait for it. A source of another kind has that first converter
// replaced by the form that fits it. The stage's end is not handled before the answer is in.
void ConversionJob::StartPspStage(const QString& input)
{
    JobStage& stage = BeginStage(StageKind::PspVideo);
    StageSeconds = 0;
    if (!ReserveOutputFile())
        return;
    TrackSelection asChosen;
    asChosen.EvenLoudness = Choice.Media.EvenLoudness;
    const QStringList first = FfmpegPspForm(AppFolder, input, OutputFile, VideoTitle, asChosen);
    // Without a prober the first converter's form stands.
    Probe(stage, input, [this, input, first](const std::optional<SourceStreams>& streams) {
        PspProbeAnswered(input, first, streams);
    });
    StartConverter(first);
}

void ConversionJob::PspProbeAnswered(const QString& input, const QStringList& first,
                                     const std::optional<SourceStreams>& streams)
{
    StageSeconds = streams ? streams->Seconds.value_or(0) : 0;
    // The first converter has been writing the job's own file meanwhile. Until the room is known the
    // stage still waits for the prober, so its converter's end is not handled yet.
    CheckRoom(streams, OutputFile, [this, input, first, streams] {
        Current->Tool.reset();
        const TrackSelection tracks = ChooseAndTell(streams, false);
        const QStringList fitting = FfmpegPspFormFor(AppFolder, input, OutputFile, VideoTitle, streams, tracks);
        if (tracks.Subtitle) {
            TrackSelection plain = tracks;
            plain.Subtitle.reset();
            Current->FormWithoutSubtitles = FfmpegPspFormFor(AppFolder, input, OutputFile, VideoTitle, streams, plain);
        }
        if (fitting != first) {
            // What the first converter wrote is no result; the next one writes the job's file anew.
            Current->Converter.reset();
            if (!LaunchConverter(fitting))
                return;
        }
        // The converter may have ended while the answer was awaited: its end wakes the monitor again.
        Current->Converter->Rewake();
    });
}

// The prober as a stage of its own, before an MP3: a source without sound gives none.
void ConversionJob::StartProbeStage(const QString& input)
{
    JobStage& stage = BeginStage(StageKind::Probe);
    if (!Probe(stage, input, [this, input](const std::optional<SourceStreams>& streams) { StartAudioStage(input, streams); }))
        StartAudioStage(input, std::nullopt);
}

void ConversionJob::StartAudioStage(const QString& input, const std::optional<SourceStreams>& streams)
{
    if (streams && !streams->Audio) {
        EndWithoutAudio();
        return;
    }
    BeginStage(StageKind::Mp3Audio);
    StageSeconds = streams ? streams->Seconds.value_or(0) : 0;
    CheckRoom(streams, QString(), [this, input, streams] {
        if (!ReserveOutputFile())
            return;
        const TrackSelection tracks = ChooseAndTell(streams, true);
        StartConverter(FfmpegAudioForm(AppFolder, input, OutputFile, VideoTitle, tracks));
    });
}

TrackSelection ConversionJob::ChooseAndTell(const std::optional<SourceStreams>& streams, bool audioOnly)
{
    TrackSelection asChosen;
    asChosen.EvenLoudness = Choice.Media.EvenLoudness;
    if (!streams)
        return asChosen;
    // Subtitles go into a moving picture only, not onto a cover or black.
    const bool soundOnly = audioOnly || !streams->Video;
    const std::vector<SubtitleTrack> beside =
        soundOnly || SubtitlesBeside.isEmpty() ? std::vector<SubtitleTrack>{} : SidecarSubtitles(SubtitlesBeside);
    const TrackChoice choice =
        ChooseTracks(*streams, beside, Choice.Media, Environment.DesktopLanguage, PageSoundLanguage, soundOnly);
    for (const QString& line : {choice.Line, choice.UndrawableLine}) {
        if (!line.isEmpty())
            TellAboveLast(line);
    }
    return choice.Selection;
}

void ConversionJob::TellAboveLast(const QString& line)
{
    if (!Current->RunsConverter()) {
        Append(line);
        return;
    }
    const QString last = LastLine;
    ReplaceLast(line);
    Append(last);
}

bool ConversionJob::RetryWithoutSubtitles()
{
    if (Current->FormWithoutSubtitles.isEmpty())
        return false;
    const QStringList plain = std::exchange(Current->FormWithoutSubtitles, QStringList());
    TellAboveLast(QStringLiteral("The subtitles could not be drawn into the picture; the video is converted without them."));
    Current->Converter.reset();
    LaunchConverter(plain);
    return true;
}

bool ConversionJob::Probe(JobStage& stage, const QString& path,
                          std::function<void(const std::optional<SourceStreams>&)> answered)
{
    ProbeBytes.clear();
    stage.Tool = std::make_unique<ToolRun>();
    ToolRun& tool = *stage.Tool;
    tool.Stdout = [this](const QByteArray& bytes) {
        if (ProbeBytes.size() < ProbeAnswerLimit)
            ProbeBytes += bytes;
    };
    // The answer is taken once the tool's own handler is over, so the stage may end it (and so the
    // tool) from there; and only while the stage that asked is the one under way.
    connect(&tool, &ToolRun::Finished, this,
            [this, serial = stage.Serial, answered = std::move(answered)](const HelperToolResult& run) {
                if (!IsCurrent(serial))
                    return;
                std::optional<SourceStreams> streams;
                if (run.End == HelperToolEnd::Exited && run.ExitCode == 0)
                    streams = ParseProbeOutput(ProbeBytes);
                answered(streams);
            },
            Qt::QueuedConnection);
    ChildOptions options;
    options.WorkingFolder = WorkingFolder();
    if (tool.Start(ProbeCommand(AppFolder, path), {Environment.ProbeTimeLimit, {}}, options))
        return true;
    stage.Tool.reset();
    return false;
}

QString ConversionJob::ReadPipeText(int pipe)
{
    return ReadPipeChunks(pipe, ReadBufferSize).Text;
}

}  // namespace clipora
