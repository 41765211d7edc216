/*
 * Makes the MP3 in steps that each start the next: room on the volume, then the output's name,
 * then the choice of tracks and the start of FFmpeg. The name must be settled before the command
 * line is built, since that line contains it. While FFmpeg runs, ShowProgress turns its records
 * into log lines and a percentage.
 */
#include "stages/Mp3AudioStage.h"

#include "media/ConverterTools.h"
#include "media/ProgressParse.h"
#include "media/TrackChoice.h"
#include "stages/SourceFormats.h"

namespace clipora {

Mp3AudioStage::Mp3AudioStage(const StageContext& context, Mp3Order order)
    : ConverterStage(StageKind::Mp3Audio, context, order.Source,
                     {QStringLiteral("Start convert audio ..."), {VideoProgressPrefix, AudioProgressPrefix}, true}),
      Order(std::move(order))
{
    // Reads the member, since the parameter has been moved from; the base class took its Source
    // earlier, as bases are initialised first.
    StageSeconds = Order.Streams ? Order.Streams->Seconds.value_or(0) : 0;
}

void Mp3AudioStage::Start()
{
    CheckRoom(Order.Streams,
              [this] { ReserveOutput(Order.Title, QStringLiteral(".mp3"), false, [this] { NameReserved(); }); });
}

void Mp3AudioStage::NameReserved()
{
    TrackSelection tracks;
    tracks.EvenLoudness = Context.Request.Media.EvenLoudness;
    // Without stream facts no tracks are chosen, and the loudness option alone is passed on.
    if (Order.Streams) {
        const TrackChoice choice = ChooseTracks(*Order.Streams, {}, Context.Request.Media,
                                                Context.Environment.DesktopLanguage, Order.SoundLanguage, true);
        // Logged before StartConverter writes the start line, so the choice stands above it.
        for (const QString& line : {choice.Line, choice.UndrawableLine}) {
            if (!line.isEmpty())
                Context.Log.Append(line);
        }
        tracks = choice.Selection;
    }
    // The tags the PSP's music player shows: a playlist's entry is its album's track.
    const Mp3Tags tags{Order.Artist, Context.Request.Album, Context.Request.Track, Order.CoverFile};
    StartConverter(FfmpegAudioForm(Context.Environment.AppFolder, {Input, ConverterFormatsOf(Context, Input, Order.Streams)}, OutputFile,
                                   Order.Title, tracks, tags));
}

// FFmpeg's video line and then its audio line, the audio one shown.
void Mp3AudioStage::ShowProgress(const QString& record)
{
    JobLog& log = Context.Log;
    const std::optional<double> done = LastTimeSeconds(record);
    // Both lines carry the same value, and the audio prefix comes last so that its line is the one
    // that stays.
    for (const QString& prefix : {VideoProgressPrefix, AudioProgressPrefix}) {
        log.EnsureLastLine();
        if (const auto value = SizeProgressValue(record))
            log.ReplaceLast(LineWithProgress(prefix + *value, StageSeconds, done, Estimate));
    }
    log.ShowProgress(Estimate.Percent().value_or(-1));
}

}  // namespace clipora
