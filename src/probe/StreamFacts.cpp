#include "probe/StreamFacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
}

namespace clipora {

namespace {

// "%f", as FFmpeg's prober writes a length in seconds.
QString SecondsText(double seconds)
{
    char text[64] = {};
    std::snprintf(text, sizeof(text), "%f", seconds);
    return QString::fromLatin1(text);
}

QByteArray ErrorLine(const char* what, int code)
{
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, reason, sizeof(reason));
    QJsonObject error;
    error.insert(QStringLiteral("error"), QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(reason)));
    return QJsonDocument(error).toJson(QJsonDocument::Compact);
}

// FFmpeg's prober writes each mark as 0 or 1.
int Marked(const AVStream& stream, int flag)
{
    return (stream.disposition & flag) != 0 ? 1 : 0;
}

QJsonObject StreamObject(const AVStream& stream)
{
    const AVCodecParameters& codec = *stream.codecpar;
    QJsonObject object;
    const char* type = av_get_media_type_string(codec.codec_type);
    object.insert(QStringLiteral("codec_type"), QString::fromUtf8(type ? type : "unknown"));
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec.codec_id);
    object.insert(QStringLiteral("codec_name"), QString::fromUtf8(descriptor ? descriptor->name : "unknown"));
    // A decimal text, as FFmpeg's prober writes every value that may carry a unit.
    if (codec.codec_type == AVMEDIA_TYPE_AUDIO)
        object.insert(QStringLiteral("sample_rate"), QString::number(codec.sample_rate));
    // A picture's size as plain numbers, as FFmpeg's prober writes it.
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
        object.insert(QStringLiteral("width"), codec.width);
        object.insert(QStringLiteral("height"), codec.height);
    }
    QJsonObject disposition;
    disposition.insert(QStringLiteral("default"), Marked(stream, AV_DISPOSITION_DEFAULT));
    disposition.insert(QStringLiteral("forced"), Marked(stream, AV_DISPOSITION_FORCED));
    disposition.insert(QStringLiteral("attached_pic"), Marked(stream, AV_DISPOSITION_ATTACHED_PIC));
    object.insert(QStringLiteral("disposition"), disposition);
    // The tag's name as FFmpeg's prober is asked for it; a tag spelt otherwise it does not show under
    // this name either.
    if (stream.metadata) {
        QJsonObject tags;
        for (const char* name : {"language", "DURATION"}) {
            if (const AVDictionaryEntry* tag = av_dict_get(stream.metadata, name, nullptr, AV_DICT_MATCH_CASE))
                tags.insert(QString::fromLatin1(name), QString::fromUtf8(tag->value));
        }
        object.insert(QStringLiteral("tags"), tags);
    }
    // The stream's own length, where the reader or the look at its packets gave one.
    if (stream.duration != AV_NOPTS_VALUE)
        object.insert(QStringLiteral("duration"), SecondsText(static_cast<double>(stream.duration) * av_q2d(stream.time_base)));
    return object;
}

// Seconds with six decimals, as FFmpeg's prober writes a duration.
QString DurationText(std::int64_t duration)
{
    return SecondsText(static_cast<double>(duration) / AV_TIME_BASE);
}

QByteArray FactsLine(const AVFormatContext& format)
{
    QJsonArray streams;
    for (unsigned int i = 0; i < format.nb_streams; ++i)
        streams.append(StreamObject(*format.streams[i]));
    QJsonObject formatObject;
    // A duration of 0 or none is one FFmpeg's prober leaves out ("N/A").
    if (format.duration != AV_NOPTS_VALUE && format.duration != 0)
        formatObject.insert(QStringLiteral("duration"), DurationText(format.duration));
    // The reader that opened it, by the name FFmpeg's prober gives it.
    if (format.iformat)
        formatObject.insert(QStringLiteral("format_name"), QString::fromUtf8(format.iformat->name));
    QJsonObject root;
    root.insert(QStringLiteral("streams"), streams);
    root.insert(QStringLiteral("format"), formatObject);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The reader libavformat takes for `path`, chosen as avformat_open_input chooses it: by the name
// alone for a reader that opens its files itself, else by the first bytes. It only looks; nothing
// it names is opened.
const AVInputFormat* ReaderOf(const QByteArray& path)
{
    AVProbeData byName{};
    byName.filename = path.constData();
    int score = AVPROBE_SCORE_RETRY;
    if (const AVInputFormat* named = av_probe_input_format2(&byName, 0, &score))
        return named;
    AVIOContext* io = nullptr;
    if (avio_open(&io, path.constData(), AVIO_FLAG_READ) < 0)
        return nullptr;
    const AVInputFormat* found = nullptr;
    if (av_probe_input_buffer2(io, &found, path.constData(), nullptr, 0, 0) < 0)
        found = nullptr;
    avio_closep(&io);
    return found;
}

// The answer FFmpeg's prober gives for a source whose reader is not on the list, with the reader's
// name, which it does not give.
QByteArray RefusalLine(const AVInputFormat& reader)
{
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(AVERROR(EINVAL), reason, sizeof(reason));
    QJsonObject error;
    error.insert(QStringLiteral("code"), AVERROR(EINVAL));
    error.insert(QStringLiteral("string"), QString::fromUtf8(reason));
    QJsonObject format;
    format.insert(QStringLiteral("format_name"), QString::fromUtf8(reader.name));
    QJsonObject root;
    root.insert(QStringLiteral("error"), error);
    root.insert(QStringLiteral("format"), format);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// `formats` as format_whitelist takes it: a list of the "-" form ("-hls,dash") names the readers
// refused, and every other reader libavformat has may open the source.
QByteArray Whitelist(const QByteArray& formats)
{
    if (!formats.startsWith('-'))
        return formats;
    const QByteArray refused = formats.mid(1);
    QByteArray allowed;
    void* at = nullptr;
    while (const AVInputFormat* reader = av_demuxer_iterate(&at)) {
        if (av_match_list(reader->name, refused.constData(), ',') > 0)
            continue;
        if (!allowed.isEmpty())
            allowed += ',';
        allowed += reader->name;
    }
    return allowed;
}

}  // namespace

QByteArray StreamFactsLine(const QByteArray& path, const QByteArray& asked)
{
    const QByteArray formats = Whitelist(asked);
    // The library takes the path up to its first NUL: that would be another file than the one asked.
    if (path.contains('\0'))
        return ErrorLine("cannot open a path holding a NUL byte", AVERROR(EINVAL));
    AVFormatContext* format = nullptr;
    AVDictionary* options = nullptr;
    // FFmpeg's prober looks at every program of an MPEG transport stream, not only the first ones.
    av_dict_set(&options, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
    // Only these readers may open the source; a playlist's reader copies the list to what it opens.
    av_dict_set(&options, "format_whitelist", formats.constData(), 0);
    const int opened = avformat_open_input(&format, path.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened == AVERROR(EINVAL)) {
        if (const AVInputFormat* reader = ReaderOf(path); reader && av_match_list(reader->name, formats.constData(), ',') <= 0)
            return RefusalLine(*reader);
    }
    if (opened < 0)
        return ErrorLine("cannot open", opened);
    const int found = avformat_find_stream_info(format, nullptr);
    QByteArray line = found < 0 ? ErrorLine("cannot read the streams", found) : FactsLine(*format);
    avformat_close_input(&format);
    return line;
}

}  // namespace clipora
