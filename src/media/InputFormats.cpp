#include "media/InputFormats.h"

#include "base/Text.h"

namespace clipora {

const QStringList& SingleFileFormats()
{
    // Chosen from the readers of FFmpeg 5.1 ("ffmpeg -demuxers"): none of them opens a second file.
    // QuickTime's reader ("mov": MP4, M4A, 3GP) follows a track's reference to another file only
    // when told to (enable_drefs), which nothing here does.
    static const QStringList formats = {
        // containers of pictures and sound
        "mov", "matroska", "avi", "flv", "live_flv", "mpegts", "mpeg", "asf", "ogg", "nut", "rm", "dv", "mxf",
        "swf",
        // pictures without a container, and moving pictures
        "h264", "hevc", "m4v", "mpegvideo", "ivf", "mjpeg", "gif", "apng",
        // sound without a container
        "mp3", "aac", "ac3", "eac3", "dts", "truehd", "mlp", "loas", "flac", "wav", "w64", "aiff", "caf", "au",
        "wv", "ape", "tta", "tak", "mpc", "mpc8", "amr", "oma", "xwma", "dsf", "voc",
    };
    return formats;
}

const QStringList& ReadersOfOtherFiles()
{
    static const QStringList readers = {
        "hls", "dash", "webm_dash_manifest", "concat", "imf", "image2", "sdp", "rtp", "rtsp", "sap", "vobsub", "lavfi",
    };
    return readers;
}

bool ReadsOtherFiles(const QString& formatName)
{
    for (const QString& name : formatName.split(u',')) {
        if (ReadersOfOtherFiles().contains(name.trimmed()))
            return true;
    }
    return false;
}

namespace {

// The reader a local file's own name asks for: a playlist's or a manifest's; empty for any other.
QString ReaderTheNameAsksFor(const QString& path)
{
    const QString name = AsciiLower(path);
    if (name.endsWith(QStringLiteral(".m3u8")))
        return QStringLiteral("hls");
    if (name.endsWith(QStringLiteral(".mpd")))
        return QStringLiteral("dash");
    return {};
}

}  // namespace

QString InputFormats(InputOrigin origin, const QString& path)
{
    if (origin == InputOrigin::OwnFile)
        return QStringLiteral("avi");
    QStringList formats = SingleFileFormats();
    // The user chose a list by its name; the files it names are read by the readers above.
    if (const QString asked = ReaderTheNameAsksFor(path); origin == InputOrigin::UserFile && !asked.isEmpty())
        formats << asked;
    return formats.join(u',');
}


QString ProberFormats(InputOrigin origin, const QString& path)
{
    if (origin != InputOrigin::UserFile)
        return InputFormats(origin, path);
    QStringList refused = ReadersOfOtherFiles();
    refused.removeAll(ReaderTheNameAsksFor(path));
    return u'-' + refused.join(u',');
}

QString Whitelist(const QString& formats)
{
    if (!formats.startsWith(u'-'))
        return formats;
    const QStringList refused = formats.mid(1).split(u',');
    QStringList allowed = SingleFileFormats();
    for (const char* playlist : {"hls", "dash"}) {
        if (!refused.contains(QLatin1String(playlist)))
            allowed << QLatin1String(playlist);
    }
    return allowed.join(u',');
}

QString ConverterFormats(InputOrigin origin, const QString& path, const std::optional<SourceStreams>& probed)
{
    if (!probed || probed->Reader.isEmpty() || ReadsOtherFiles(probed->Reader))
        return InputFormats(origin, path);
    return probed->Reader;
}

QString SubtitleFileFormats()
{
    return QStringLiteral("srt,webvtt,ass,microdvd,mpl2,realtext,sami,stl,subviewer,subviewer1,vplayer");
}

QStringList FormatWhitelist(const QString& formats)
{
    return {QStringLiteral("-format_whitelist"), formats};
}

}  // namespace clipora
