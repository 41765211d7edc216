/*
 * Builds FFmpeg's command for a PSP video through a chain of callbacks: the room check leads to
 * the reserved name, that to a look for subtitle files, and that to the choice of tracks and the
 * converter's start. The stage must not end between these steps, as each callback uses its
 * members. A run that fails on its subtitles is repeated once with a form stored beforehand; other
 * ends are concluded with their exit code.
 */
#include "stages/PspVideoStage.h"

#include "media/ConverterTools.h"
#include "media/FileNames.h"
#include "media/ProgressParse.h"
#include "media/SubtitleFailure.h"
#include "stages/SourceFormats.h"

namespace clipora {

PspVideoStage::PspVideoStage(const StageContext& context, PspVideoOrder order)
    : ConverterStage(StageKind::PspVideo, context, order.Source,
                     {QStringLiteral("Start convert video ..."), {VideoProgressPrefix}, false}),
      Order(std::move(order))
{
    // Zero stands for an unknown length, whether the prober gave no answer or an answer without
    // seconds.
    StageSeconds = Order.Streams ? Order.Streams->Seconds.value_or(0) : 0;
}

void PspVideoStage::Start()
{
    CheckRoom(Order.Streams, [this] {
        ReserveOutput(Order.Title, QStringLiteral(".mp4"), Context.Request.PictureBeside, [this] { NameReserved(); });
    });
}

void PspVideoStage::NameReserved()
{
    // Subtitles go into a moving picture only, not onto a cover or black.
    if (!Order.Streams || !Order.Streams->Video || Order.SubtitlesBeside.isEmpty()) {
        TracksKnown({});
        return;
    }
    // The source's folder may be a stick or a share that hangs: the video then goes on without the
    // files beside it rather than wait for them.
    const QString beside = Order.SubtitlesBeside;
    // The empty fourth argument is the undo, since listing files leaves nothing to take back. The
    // fifth replaces AskVolume's default for a hang, which would finish the whole stage as
    // stalled.
    AskVolume<std::vector<SubtitleTrack>>(
        VolumeDoor::PlaceOf(beside), [beside] { return SidecarSubtitles(beside); },
        [this](const VolumeAnswer<std::vector<SubtitleTrack>>& answer) {
            // An answer that came without a value counts as no subtitle files.
            TracksKnown(answer.Value.value_or(std::vector<SubtitleTrack>{}));
        },
        {}, [this] { TracksKnown({}); });
}

void PspVideoStage::TracksKnown(const std::vector<SubtitleTrack>& beside)
{
    const JobEnvironment& environment = Context.Environment;
    const std::optional<SourceStreams>& streams = Order.Streams;
    TrackSelection tracks;
    tracks.EvenLoudness = Context.Request.Media.EvenLoudness;
    if (streams) {
        const TrackChoice choice = ChooseTracks(*streams, beside, Context.Request.Media, environment.DesktopLanguage,
                                                Order.SoundLanguage, !streams->Video);
        for (const QString& line : {choice.Line, choice.UndrawableLine}) {
            if (!line.isEmpty())
                Context.Log.Append(line);
        }
        tracks = choice.Selection;
    }
    const FfmpegInput source{Input, ConverterFormatsOf(Context, Input, Order.Streams)};
    // The fallback differs from the first form in the subtitle alone. It stays empty when no
    // subtitle was chosen, which ConverterEnded takes as nothing to retry.
    if (tracks.Subtitle) {
        TrackSelection plain = tracks;
        plain.Subtitle.reset();
        FormWithoutSubtitles = FfmpegPspFormFor(environment.AppFolder, source, OutputFile, Order.Title, streams, plain);
    }
    StartConverter(FfmpegPspFormFor(environment.AppFolder, source, OutputFile, Order.Title, streams, tracks));
}

void PspVideoStage::ShowProgress(const QString& record)
{
    JobLog& log = Context.Log;
    log.EnsureLastLine();
    // A record without a size leaves the log's line as it is; the percentage below is passed on
    // either way, as -1 while there is none.
    if (const auto value = SizeProgressValue(record))
        log.ReplaceLast(LineWithProgress(VideoProgressPrefix + *value, StageSeconds, LastTimeSeconds(record), Estimate));
    log.ShowProgress(Estimate.Percent().value_or(-1));
}

void PspVideoStage::ConverterEnded(int exitCode)
{
    // Only a failure of the subtitles themselves is worth a second run without them.
    if (exitCode != 0 && !FormWithoutSubtitles.isEmpty() && SubtitlesCausedFailure(SinceProgress(), SawProgress())) {
        // Taking the form out empties the member, so a failure of the second run goes straight to
        // Conclude and cannot start a third.
        const QStringList plain = std::exchange(FormWithoutSubtitles, QStringList());
        Context.Log.TellAboveLast(
            QStringLiteral("The subtitles could not be drawn into the picture; the video is converted without them."));
        LaunchConverter(plain);
        return;
    }
    Conclude(exitCode);
}

void PspVideoStage::AddFacts(StageResult& result)
{
    result.Streams = Order.Streams;
    result.PictureFile = PictureFile;
    // Given up before the stage ends, or EndHere would delete the picture's file that the result
    // names.
    HandOver(PictureFile);
}

}  // namespace clipora
