#include "media/ConverterTools.h"

#include "BuildCheckValues.h"

#include <QTextBoundaryFinder>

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

QString MetadataTitle(const QString& title)
{
    if (title.size() <= MaxTitleLength)
        return title;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, title);
    boundaries.setPosition(MaxTitleLength);
    if (!boundaries.isAtBoundary())
        boundaries.toPreviousBoundary();
    return title.left(boundaries.position());
}

QStringList MencoderAviForm(const QString& appFolder, const QString& input, const QString& output)
{
    return {appFolder + "mencoder", input, "-o", output, "-vf", "pp=lb", "-oac", "mp3lame", "-ovc", "lavc"};
}

namespace {

// Any picture into the handheld's 480 x 272, its proportions kept, the rest black.
const QString PspPicture = QStringLiteral(
    "scale=480:272:force_original_aspect_ratio=decrease:force_divisible_by=2,pad=480:272:(ow-iw)/2:(oh-ih)/2,setsar=1");

// EBU R128 at the loudness of spoken podcasts, with room below full scale for the PSP's small
// speakers and for MP3s played one after another.
const QString EvenLoudness = QStringLiteral("loudnorm=I=-16:TP=-1.5:LRA=11");

QString Kilobits(std::int64_t bitsPerSecond)
{
    return QString::number(bitsPerSecond / 1000) + "k";
}

// The title as one argument: FFmpeg splits it at its first "=", so the title keeps every "=" of
// its own, and the "title=" before it keeps a title starting with "-" from reading as an option.
QStringList TitleMetadata(const QString& title)
{
    return {"-metadata", "title=" + MetadataTitle(title)};
}

// What the handheld plays, for every PSP form: H.264 Main at a low level, AAC stereo at 48 kHz.
// FFmpeg's PSP muxer writes the title into the Sony box the handheld's video list reads.
QStringList PspEncoding(const QString& output, const QString& title)
{
    return QStringList{"-r", "30000/1001", "-pix_fmt", "yuv420p",
                       "-c:v", "libx264", "-profile:v", "main", "-level:v", "2.1",
                       "-x264-params", "ref=2:bframes=1:b-pyramid=none:weightp=0",
                       "-b:v", Kilobits(PspVideoBitRate), "-maxrate", "768k", "-bufsize", "1536k",
                       "-c:a", "aac", "-b:a", Kilobits(PspAudioBitRate), "-ar", "48000", "-ac", "2"} +
           TitleMetadata(title) + QStringList{"-f", "psp", output};
}

// The program and the source, read only by the readers its list names.
QStringList FfmpegReading(const QString& appFolder, const FfmpegInput& input)
{
    return QStringList{appFolder + "ffmpeg", "-y"} + FormatWhitelist(input.Formats) + QStringList{"-i", input.Path};
}

// A subtitle file to draw, as the last input: FFmpeg opens it (and so refuses one of another kind)
// before its subtitles filter reads it; nothing of it is mapped.
QStringList SubtitleFileInput(const TrackSelection& tracks)
{
    if (!tracks.Subtitle || tracks.Subtitle->File.isEmpty())
        return {};
    return FormatWhitelist(SubtitleFileFormats()) + QStringList{"-i", tracks.Subtitle->File};
}

QString BackslashBefore(const QString& text, const QString& special)
{
    QString escaped;
    for (const QChar c : text) {
        if (special.contains(c) || c.isSpace())
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The picture of the first video stream at the handheld's size, with the chosen subtitles drawn:
// text after the scaling, so libass draws its letters at the size they are seen; pictures before
// it, scaled with the picture they were made for. `-vf` for the first, `-filter_complex` for the
// second, which reads two streams.
QStringList PspPictureOf(const QString& input, const TrackSelection& tracks)
{
    if (!tracks.Subtitle)
        return {"-map", "0:v:0", "-vf", PspPicture};
    const SubtitleTrack& subtitle = *tracks.Subtitle;
    if (DrawingOf(subtitle.Codec) == SubtitleDrawing::Bitmap && subtitle.File.isEmpty()) {
        const QString graph = QStringLiteral("[0:s:%1][0:v:0]scale2ref[subtitle][picture];"
                                             "[picture][subtitle]overlay=eof_action=pass,%2[v]")
                                  .arg(subtitle.Index)
                                  .arg(PspPicture);
        return {"-filter_complex", graph, "-map", "[v]"};
    }
    QString drawing = PspPicture + ",subtitles=filename=" +
                      FilterGraphValue(subtitle.File.isEmpty() ? input : subtitle.File);
    if (subtitle.File.isEmpty())
        drawing += ":si=" + QString::number(subtitle.Index);
    return {"-map", "0:v:0", "-vf", drawing};
}

QStringList SoundOf(const TrackSelection& tracks)
{
    QStringList sound{"-map", "0:a:" + QString::number(tracks.Audio.value_or(0))};
    if (tracks.EvenLoudness)
        sound << "-af" << EvenLoudness;
    return sound;
}

}  // namespace

QString FilterGraphValue(const QString& value)
{
    // The filter's options end at ":"; the graph's filters at "," and ";", its links at brackets.
    return BackslashBefore(BackslashBefore(value, QStringLiteral("\\':")), QStringLiteral("\\'[],;"));
}

// Current FFmpeg takes "-f psp" only for the output, and its PSP defaults (High profile at the
// source's size) give files the handheld refuses; these settings are what it plays.
// For a source with a picture and sound.
QStringList FfmpegPspForm(const QString& appFolder, const FfmpegInput& input, const QString& output,
                          const QString& title, const TrackSelection& tracks)
{
    return FfmpegReading(appFolder, input) + SubtitleFileInput(tracks) + PspPictureOf(input.Path, tracks) +
           SoundOf(tracks) + PspEncoding(output, title);
}

// For a video without sound: the PSP file needs a sound track, so it gets a silent one that ends
// with the picture.
QStringList FfmpegPspSilentForm(const QString& appFolder, const FfmpegInput& input, const QString& output,
                                const QString& title, const TrackSelection& tracks)
{
    return FfmpegReading(appFolder, input) +
           QStringList{"-f", "lavfi", "-i", "anullsrc=channel_layout=stereo:sample_rate=48000"} +
           SubtitleFileInput(tracks) + PspPictureOf(input.Path, tracks) + QStringList{"-map", "1:a:0", "-shortest"} +
           PspEncoding(output, title);
}

// For sound without a picture: the source's cover picture, or black, for as long as the sound
// lasts. The black ground is as long as the source, because FFmpeg's -shortest overshoots by
// seconds when the endless stream is the picture; only a source of unknown length needs it.
QStringList FfmpegPspStillForm(const QString& appFolder, const FfmpegInput& input, const QString& output,
                               const QString& title, bool coverArt, std::optional<double> seconds,
                               const TrackSelection& tracks)
{
    QString ground = QStringLiteral("color=c=black:s=480x272:r=30000/1001");
    if (seconds)
        ground += QStringLiteral(":d=") + QString::number(*seconds, 'f', 6);
    const QString graph =
        coverArt ? QStringLiteral("[0:v:0]scale=480:272:force_original_aspect_ratio=decrease:force_divisible_by=2,"
                                  "setsar=1[cover];") +
                       ground + QStringLiteral("[ground];[ground][cover]overlay=(W-w)/2:(H-h)/2,setsar=1[v]")
                 : ground + QStringLiteral(",setsar=1[v]");
    QStringList form = FfmpegReading(appFolder, input) + QStringList{"-filter_complex", graph, "-map", "[v]"} +
                       SoundOf(tracks);
    if (!seconds)
        form << "-shortest";
    return form + PspEncoding(output, title);
}

QStringList FfmpegPspFormFor(const QString& appFolder, const FfmpegInput& input, const QString& output,
                             const QString& title, const std::optional<SourceStreams>& streams,
                             const TrackSelection& tracks)
{
    // Without the prober's word, or with neither kind of stream, the form that always served.
    if (!streams || (streams->Video && streams->Audio) || (!streams->Video && !streams->Audio))
        return FfmpegPspForm(appFolder, input, output, title, tracks);
    if (streams->Video)
        return FfmpegPspSilentForm(appFolder, input, output, title, tracks);
    return FfmpegPspStillForm(appFolder, input, output, title, streams->CoverArt, streams->Seconds, tracks);
}

QStringList FfmpegPictureForm(const QString& appFolder, const QString& input, const QString& output, double atSeconds,
                              int quality, PictureSource source)
{
    // Seeking before the input reads no more than the one frame.
    QStringList form{appFolder + "ffmpeg", "-y", "-ss", QString::number(atSeconds, 'f', 3)};
    // The image reader named, so that its option is taken: FFmpeg refuses an option no reader took,
    // and the reader then also tells the picture's kind from its bytes.
    if (source == PictureSource::Image)
        form << FormatWhitelist("image2") << "-f" << "image2" << "-pattern_type" << "none";
    else
        form << FormatWhitelist("mov");
    form << "-i" << input << "-frames:v" << "1" << "-vf"
         << "scale=160:120:force_original_aspect_ratio=decrease,pad=160:120:(ow-iw)/2:(oh-ih)/2,setsar=1";
    // The output is named .JPG, which FFmpeg does not know for a format of its own; it is one
    // picture, written to the name as it is.
    return form << "-q:v" << QString::number(quality) << "-f" << "image2" << "-update" << "1" << "-c:v" << "mjpeg"
                << output;
}

namespace {

// A tag as one argument, like the title; an empty value would delete the source's own tag.
QStringList TagMetadata(const QString& key, const QString& value)
{
    if (value.isEmpty())
        return {};
    return {"-metadata", key + "=" + MetadataTitle(value)};
}

// The cover as the PSP's player shows it: one baseline JPEG (what FFmpeg's mjpeg encoder writes), in
// the 4:2:0 sampling every decoder takes, scaled down into MaxCoverSide x MaxCoverSide with its
// proportions kept and never enlarged, marked as the file's front cover.
QStringList CoverEncoding()
{
    const QString side = QString::number(MaxCoverSide);
    return {"-frames:v", "1", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "2",
            "-vf", QStringLiteral("scale='min(%1,iw)':'min(%1,ih)':force_original_aspect_ratio=decrease").arg(side),
            "-disposition:v:0", "attached_pic", "-metadata:s:v:0", "comment=Cover (front)"};
}

}  // namespace

QStringList FfmpegAudioForm(const QString& appFolder, const FfmpegInput& input, const QString& output,
                            const QString& title, const TrackSelection& tracks, const Mp3Tags& tags)
{
    QStringList form = FfmpegReading(appFolder, input);
    // The picture file is read by its content, not its name: image2pipe takes the name as it is (no
    // "%d" or "*" of it is a pattern, as it would be for the image2 demuxer FFmpeg picks for a .jpg
    // or .png), and a thumbnail whose name says another format than it holds is still read.
    const bool coverFile = !tags.CoverFile.isEmpty();
    if (coverFile)
        form << FormatWhitelist("image2pipe") << "-f" << "image2pipe" << "-i" << tags.CoverFile;
    const QString sound = "0:a:" + QString::number(tracks.Audio.value_or(0));
    std::optional<QString> cover;
    if (coverFile)
        cover = QStringLiteral("1:v:0");
    else if (tracks.Cover)
        cover = "0:v:" + QString::number(*tracks.Cover);
    if (cover)
        form << "-map" << sound << "-map" << *cover;
    else if (tracks.Audio)
        form << "-map" << sound;
    if (tracks.EvenLoudness) {
        // loudnorm works at 192 kHz; the MP3 keeps the source's rate, within what MP3 can hold.
        const int rate = tracks.SampleRate > 0 && tracks.SampleRate <= 48000 ? tracks.SampleRate : 48000;
        form << "-af" << EvenLoudness << "-ar" << QString::number(rate);
    }
    // Without a cover no picture at all: FFmpeg would otherwise take a film's frames for one.
    form += cover ? CoverEncoding() : QStringList{"-vn"};
    // The source's own tags: those of the file, then those its sound track carries (an Ogg or Opus
    // file keeps its artist there), the first one given of each name kept. The picture file's are
    // none of them.
    form << "-map_metadata:g" << "0:g" << "-map_metadata:g" << "0:s:" + sound.mid(2);
    // The title becomes the MP3's ID3 title; what is given here takes the place of the source's.
    form += TitleMetadata(title) + TagMetadata("artist", tags.Artist) + TagMetadata("album", tags.Album);
    if (tags.Track > 0)
        form << "-metadata" << "track=" + QString::number(tags.Track);
    // FFmpeg writes ID3v2.4 unless told, which the handheld does not read; the ID3v1 tag at the end
    // is for the players that read nothing else.
    return form + QStringList{"-id3v2_version", "3", "-write_id3v1", "1", output};
}

}  // namespace clipora
