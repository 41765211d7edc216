#include "jobs/Mp3AudioStage.h"

#include "media/ConverterTools.h"
#include "media/ProgressParse.h"
#include "media/TrackChoice.h"

namespace clipora {

Mp3AudioStage::Mp3AudioStage(const StageContext& context, const QString& input, const QString& title,
                             const std::optional<SourceStreams>& streams, const QString& soundLanguage)
    : ConverterStage(StageKind::Mp3Audio, context, input), Title(title), Streams(streams), SoundLanguage(soundLanguage)
{
    StageSeconds = streams ? streams->Seconds.value_or(0) : 0;
}

void Mp3AudioStage::Start()
{
    CheckRoom(Streams, QString(), [this] { ReserveOutput(Title, QStringLiteral(".mp3"), false, [this] { NameReserved(); }); });
}

void Mp3AudioStage::NameReserved()
{
    TrackSelection tracks;
    tracks.EvenLoudness = Context.Request.Media.EvenLoudness;
    if (Streams) {
        const TrackChoice choice =
            ChooseTracks(*Streams, {}, Context.Request.Media, Context.Environment.DesktopLanguage, SoundLanguage, true);
        for (const QString& line : {choice.Line, choice.UndrawableLine}) {
            if (!line.isEmpty())
                Context.Log.Append(line);
        }
        tracks = choice.Selection;
    }
    StartConverter(FfmpegAudioForm(Context.Environment.AppFolder, Input, OutputFile, Title, tracks));
}

bool Mp3AudioStage::HoldsProgress(const QString& record) const
{
    return SizeProgressValue(record).has_value();
}

// FFmpeg's video line and then its audio line, the audio one shown.
void Mp3AudioStage::ShowProgress(const QString& record)
{
    JobLog& log = Context.Log;
    const std::optional<double> done = LastTimeSeconds(record);
    for (const QString& prefix : {VideoProgressPrefix, AudioProgressPrefix}) {
        log.EnsureLastLine();
        if (const auto value = SizeProgressValue(record))
            log.ReplaceLast(LineWithProgress(prefix + *value, StageSeconds, done, Estimate));
    }
    log.ShowProgress(Estimate.Percent().value_or(-1));
}

}  // namespace clipora
