/*
 * Runs MEncoder to make an AVI in the job's own folder. Start settles the file's name and hands
 * the command line to the base class, which runs the converter. HoldsProgress says which records
 * carry progress, and ShowProgress turns a record into log lines and a percentage.
 */
#include "stages/MencoderStage.h"

#include "media/ConverterTools.h"
#include "media/FileNames.h"
#include "media/ProgressParse.h"

namespace clipora {

MencoderStage::MencoderStage(const StageContext& context, const MencoderOrder& order)
    : ConverterStage(StageKind::Mencoder, context, order.Source,
                     {QStringLiteral("Start convert video ..."),
                      context.Request.Mp3 ? QStringList{FlashProgressPrefix, VideoProgressPrefix}
                                          : QStringList{FlashProgressPrefix},
                      false}),
      AviName(order.AviName)
{
}

void MencoderStage::Start()
{
    try {
        OutputFile = Context.Folder.TempPath(AviName + ".avi");
    } catch (const TempFileError& error) {
        StageResult result = NewResult();
        // A page job tells of the failure in the log, a local file's job through the result's
        // message.
        if (Context.Request.PageInput) {
            Context.Log.Append(QStringLiteral("Can't analysis Youtube web page."));
        } else {
            // The job never started: the user hears why and gets the controls back.
            result.Message = error.Message;
        }
        Finish(result);
        return;
    }
    StartConverter(MencoderAviForm(Context.Environment.AppFolder, Input, OutputFile));
}

bool MencoderStage::HoldsProgress(const QString& record) const
{
    // Size progress counts for an MP3 job alone, matching ShowProgress, which writes no line from
    // it otherwise.
    return FlashProgressValue(RemoveConverterNoise(record)) || (Context.Request.Mp3 && SizeProgressValue(record));
}

// MEncoder's flash line, and the video line where its output has FFmpeg's markers when an MP3
// follows.
void MencoderStage::ShowProgress(const QString& record)
{
    JobLog& log = Context.Log;
    const QString text = RemoveConverterNoise(record);
    log.EnsureLastLine();
    if (const auto value = FlashProgressValue(text))
        log.ReplaceLast(FlashProgressPrefix + FlashValueWithTimeLeft(*value, Estimate));
    // When a record yields both values, the video line is written last and is the one left
    // standing.
    if (Context.Request.Mp3) {
        log.EnsureLastLine();
        if (const auto value = SizeProgressValue(text))
            log.ReplaceLast(LineWithProgress(VideoProgressPrefix + *value, StageSeconds, LastTimeSeconds(text), Estimate));
    }
    // Comes after the lines above, which are handed the same Estimate.
    log.ShowProgress(Estimate.Percent().value_or(-1));
}

}  // namespace clipora
