#include "jobs/ConverterTools.h"

#include "BuildCheckValues.h"

namespace clipora {

ToolTable InstalledToolTable()
{
    ToolTable table;
    table.RequiredFiles = {"mencoder",         "ffmpeg",           "libavcodec.so",
                           "libavdevice.so",   "libavfilter.so",   "libavformat.so",
                           "libavutil.so",     "libswscale.so",    "libxvidcore.so"};
    table.Checks = {{"mencoder", BuildCheckValues::Mencoder},
                    {"ffmpeg", BuildCheckValues::Ffmpeg},
                    {"libavcodec.so", BuildCheckValues::Avcodec}};
    return table;
}

QStringList MencoderAviForm(const QString& appFolder, const QString& input, const QString& output)
{
    return {appFolder + "mencoder", input, "-o", output, "-vf", "pp=lb", "-oac", "mp3lame", "-ovc", "lavc"};
}

// Current FFmpeg takes "-f psp" only for the output, and its PSP defaults (High profile at the
// source's size) give files the handheld refuses; these settings are what it plays.
QStringList FfmpegPspForm(const QString& appFolder, const QString& input, const QString& output)
{
    return {appFolder + "ffmpeg", "-y", "-i", input,
            "-map", "0:v:0", "-map", "0:a:0",
            "-vf", "scale=480:272:force_original_aspect_ratio=decrease:force_divisible_by=2,"
                   "pad=480:272:(ow-iw)/2:(oh-ih)/2,setsar=1",
            "-r", "30000/1001", "-pix_fmt", "yuv420p",
            "-c:v", "libx264", "-profile:v", "main", "-level:v", "2.1",
            "-x264-params", "ref=2:bframes=1:b-pyramid=none:weightp=0",
            "-b:v", "640k", "-maxrate", "768k", "-bufsize", "1536k",
            "-c:a", "aac", "-b:a", "128k", "-ar", "48000", "-ac", "2",
            "-f", "psp", output};
}

QStringList FfmpegAudioForm(const QString& appFolder, const QString& input, const QString& output)
{
    return {appFolder + "ffmpeg", "-y", "-i", input, output};
}

}  // namespace clipora
