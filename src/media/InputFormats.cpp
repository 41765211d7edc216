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

QString InputFormats(InputOrigin origin, const QString& path)
{
    if (origin == InputOrigin::OwnFile)
        return QStringLiteral("avi");
    QStringList formats = SingleFileFormats();
    if (origin == InputOrigin::UserFile) {
        // The user chose a list by its name; the files it names are read by the readers above.
        const QString name = AsciiLower(path);
        if (name.endsWith(QStringLiteral(".m3u8")))
            formats << QStringLiteral("hls");
        else if (name.endsWith(QStringLiteral(".mpd")))
            formats << QStringLiteral("dash");
    }
    return formats.join(u',');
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
