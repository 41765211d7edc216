#include "media/SourceProbe.h"

#include "media/InputFormats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace clipora {

QStringList ProbeCommand(const QString& appFolder, const QString& input, const QString& formats)
{
    return {appFolder + "ffprobe", "-v", "quiet", "-print_format", "json", "-show_error",
            "-show_entries",
            "stream=codec_type,codec_name,sample_rate,width,height,duration:stream_tags=language,DURATION:"
            "stream_disposition=attached_pic,default,forced:format=duration,format_name",
            "-format_whitelist", Whitelist(formats), "-i", input};
}

namespace {

// Seconds the prober wrote as a decimal text ("8.023000"); nothing for "N/A" or none.
std::optional<double> DecimalSeconds(const QJsonValue& value)
{
    bool number = false;
    const double seconds = value.toString().toDouble(&number);
    if (!number || !std::isfinite(seconds) || seconds <= 0)
        return std::nullopt;
    return seconds;
}

// The length Matroska's muxers write into each track's tags: "00:00:08.023000000", its hours
// without a bound.
std::optional<double> TaggedSeconds(const QJsonValue& value)
{
    static const QRegularExpression clock(QStringLiteral("^(\\d{1,9}):([0-5]\\d):([0-5]\\d(?:\\.\\d+)?)$"));
    const QRegularExpressionMatch match = clock.match(value.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const double seconds = match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 +
                           match.captured(3).toDouble();
    return seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

// A stream's own length: what the prober computed for it, else what the file's tags say.
std::optional<double> StreamSeconds(const QJsonObject& stream)
{
    if (const std::optional<double> computed = DecimalSeconds(stream.value(QStringLiteral("duration"))))
        return computed;
    return TaggedSeconds(stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("DURATION")));
}

// The container's length, unless the longest sound or picture is known and the container passes it
// by far: more than twice as long, and by more than a minute. A container a little longer than its
// streams (a subtitle past the last picture, an encoder's padding) keeps its own word.
std::optional<double> SourceSeconds(std::optional<double> container, std::optional<double> longestStream)
{
    if (!longestStream)
        return container;
    if (!container)
        return longestStream;
    const bool farBeyond = *container > 2 * *longestStream && *container - *longestStream > 60;
    return farBeyond ? longestStream : container;
}

// A codec as FFmpeg names it: lower-case ASCII letters, digits and "_" ("hdmv_pgs_subtitle"). The
// name reaches the log; anything else in its place is none of FFmpeg's.
QString CodecName(const QJsonValue& value)
{
    static const QRegularExpression name(QStringLiteral("^[a-z0-9_]{1,64}$"));
    const QString text = value.toString();
    return text.isEmpty() || name.match(text).hasMatch() ? text : QStringLiteral("unknown");
}

// A reader as FFmpeg names it: one or more names of lower-case ASCII letters, digits and "_", joined
// by ","; anything else is no reader's, and none is taken.
QString ReaderName(const QJsonValue& value)
{
    static const QRegularExpression name(QStringLiteral("^[a-z0-9_]{1,64}(,[a-z0-9_]{1,64}){0,15}$"));
    const QString text = value.toString();
    return name.match(text).hasMatch() ? text : QString();
}

// A refusal of the source's reader: the error code of a reader not on the list. A reader named
// beside it that opens no other file was refused for another reason (not on a narrower list), and
// the answer says nothing then.
bool RefusedAsNamingOtherFiles(const QJsonObject& root)
{
    const QJsonValue error = root.value(QStringLiteral("error"));
    if (!error.isObject() || error.toObject().value(QStringLiteral("code")).toInt() != RefusedFormatCode)
        return false;
    const QJsonValue name = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name"));
    return name.isUndefined() || ReadsOtherFiles(name.toString());
}

}  // namespace

std::optional<SourceStreams> ParseProbeOutput(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue streams = root.value(QStringLiteral("streams"));
    if (!streams.isArray()) {
        if (!RefusedAsNamingOtherFiles(root))
            return std::nullopt;
        SourceStreams refused;
        refused.NamesOtherFiles = true;
        return refused;
    }

    SourceStreams found;
    int videoStreams = 0;
    std::optional<double> longestStream;
    const auto lasting = [&](const QJsonObject& stream) {
        if (const std::optional<double> seconds = StreamSeconds(stream))
            longestStream = std::max(longestStream.value_or(0), *seconds);
    };
    for (const QJsonValue& value : streams.toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        const QJsonObject disposition = stream.value(QStringLiteral("disposition")).toObject();
        const auto marked = [&](const char* name) { return disposition.value(QLatin1String(name)).toInt() != 0; };
        const QString language = stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("language")).toString();
        if (type == QStringLiteral("audio")) {
            found.Audio = true;
            // The prober writes the rate as a decimal text.
            const int rate = stream.value(QStringLiteral("sample_rate")).toString().toInt();
            found.AudioTracks.push_back({static_cast<int>(found.AudioTracks.size()), language, marked("default"),
                                         rate > 0 ? rate : 0});
            lasting(stream);
        } else if (type == QStringLiteral("video")) {
            if (marked("attached_pic") && !found.CoverArt) {
                found.CoverArt = true;
                found.CoverIndex = videoStreams;
            } else if (!marked("attached_pic")) {
                if (!found.Video) {
                    found.Width = std::clamp(stream.value(QStringLiteral("width")).toInt(), 0, 1 << 16);
                    found.Height = std::clamp(stream.value(QStringLiteral("height")).toInt(), 0, 1 << 16);
                }
                found.Video = true;
                lasting(stream);
            }
            ++videoStreams;
        } else if (type == QStringLiteral("subtitle")) {
            found.Subtitles.push_back({static_cast<int>(found.Subtitles.size()), QString(),
                                       CodecName(stream.value(QStringLiteral("codec_name"))), language,
                                       marked("default"), marked("forced")});
        }
    }
    // The prober writes the duration as a decimal text, or leaves it out when it has none.
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    found.Seconds = SourceSeconds(DecimalSeconds(format.value(QStringLiteral("duration"))), longestStream);
    found.Reader = ReaderName(format.value(QStringLiteral("format_name")));
    return found;
}

}  // namespace clipora
