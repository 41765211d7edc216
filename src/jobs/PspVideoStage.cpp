#include "jobs/PspVideoStage.h"

#include "media/ConverterTools.h"
#include "media/FileNames.h"
#include "media/ProgressParse.h"
#include "media/SubtitleFailure.h"

namespace clipora {

PspVideoStage::PspVideoStage(const StageContext& context, const QString& input, PspVideoOrder order)
    : ConverterStage(StageKind::PspVideo, context, input), Order(std::move(order))
{
}

void PspVideoStage::Start()
{
    ReserveOutput(Order.Title, QStringLiteral(".mp4"), Context.Request.PictureBeside, [this] { NameReserved(); });
}

void PspVideoStage::Release()
{
    Prober.reset();
    ConverterStage::Release();
}

void PspVideoStage::NameReserved()
{
    const JobEnvironment& environment = Context.Environment;
    TrackSelection asChosen;
    asChosen.EvenLoudness = Context.Request.Media.EvenLoudness;
    FirstForm = FfmpegPspForm(environment.AppFolder, Input, OutputFile, Order.Title, asChosen);
    Prober = std::make_unique<SourceProber>(environment.Prober);
    // Queued: the answer may end the stage, and the prober with it.
    connect(Prober.get(), &SourceProber::Answered, this, &PspVideoStage::ProbeAnswered, Qt::QueuedConnection);
    // Without a prober's answer the first converter's form stands.
    Prober->Start(environment.AppFolder, Input, environment.ProbeTimeLimit, Context.Folder.WorkingFolder());
    HoldEnd();
    StartConverter(FirstForm);
}

void PspVideoStage::ProbeAnswered(const std::optional<SourceStreams>& streams)
{
    if (IsOver())
        return;
    Streams = streams;
    StageSeconds = streams ? streams->Seconds.value_or(0) : 0;
    // The first converter has been writing the stage's own file meanwhile: its bytes are room the
    // output will have.
    CheckRoom(streams, OutputFile, [this] { RoomKnown(); });
}

void PspVideoStage::RoomKnown()
{
    // Subtitles go into a moving picture only, not onto a cover or black.
    if (!Streams || !Streams->Video || Order.SubtitlesBeside.isEmpty()) {
        TracksKnown({});
        return;
    }
    // The source's folder may be a stick or a share that hangs: the video then goes on without the
    // files beside it rather than wait for them.
    const QString beside = Order.SubtitlesBeside;
    AskVolume<std::vector<SubtitleTrack>>(
        OutputVolume::PlaceOf(beside), [beside] { return SidecarSubtitles(beside); },
        [this](const VolumeAnswer<std::vector<SubtitleTrack>>& answer) {
            TracksKnown(answer.Value.value_or(std::vector<SubtitleTrack>{}));
        },
        {}, [this] { TracksKnown({}); });
}

void PspVideoStage::TracksKnown(const std::vector<SubtitleTrack>& beside)
{
    const JobEnvironment& environment = Context.Environment;
    TrackSelection tracks;
    tracks.EvenLoudness = Context.Request.Media.EvenLoudness;
    if (Streams) {
        const TrackChoice choice = ChooseTracks(*Streams, beside, Context.Request.Media, environment.DesktopLanguage,
                                                Order.SoundLanguage, !Streams->Video);
        for (const QString& line : {choice.Line, choice.UndrawableLine}) {
            if (!line.isEmpty())
                Context.Log.TellAboveLast(line);
        }
        tracks = choice.Selection;
    }
    const QStringList fitting = FfmpegPspFormFor(environment.AppFolder, Input, OutputFile, Order.Title, Streams, tracks);
    if (tracks.Subtitle) {
        TrackSelection plain = tracks;
        plain.Subtitle.reset();
        FormWithoutSubtitles = FfmpegPspFormFor(environment.AppFolder, Input, OutputFile, Order.Title, Streams, plain);
    }
    // What the first converter wrote is no result; the next one writes the stage's file anew.
    if (fitting != FirstForm && !LaunchConverter(fitting))
        return;
    ReleaseEnd();
}

bool PspVideoStage::HoldsProgress(const QString& record) const
{
    return SizeProgressValue(record).has_value();
}

void PspVideoStage::ShowProgress(const QString& record)
{
    JobLog& log = Context.Log;
    log.EnsureLastLine();
    if (const auto value = SizeProgressValue(record))
        log.ReplaceLast(LineWithProgress(VideoProgressPrefix + *value, StageSeconds, LastTimeSeconds(record), Estimate));
    log.ShowProgress(Estimate.Percent().value_or(-1));
}

void PspVideoStage::ConverterEnded(int exitCode)
{
    // Only a failure of the subtitles themselves is worth a second run without them.
    if (exitCode != 0 && !FormWithoutSubtitles.isEmpty() && SubtitlesCausedFailure(SinceProgress(), SawProgress())) {
        const QStringList plain = std::exchange(FormWithoutSubtitles, QStringList());
        Context.Log.TellAboveLast(
            QStringLiteral("The subtitles could not be drawn into the picture; the video is converted without them."));
        if (LaunchConverter(plain))
            ReleaseEnd();
        return;
    }
    Conclude(exitCode);
}

void PspVideoStage::AddFacts(StageResult& result)
{
    result.Streams = Streams;
    result.PictureFile = PictureFile;
    HandOver(PictureFile);
}

}  // namespace clipora
