/*
 * Builds the ffprobe command line and turns the JSON it prints into a SourceStreams value. The two
 * must agree: a field the parser reads has to be named in the command's -show_entries list, or it
 * is absent and falls back to its default. One pass sorts the streams by codec_type; the
 * container's duration is read last.
 */
#include "media/SourceProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace clipora {

QStringList ProbeCommand(const QString& appFolder, const QString& input)
{
    // The folder and the program name are joined without a separator, so appFolder must be empty
    // or end in a slash.
    return {appFolder + "ffprobe", "-v", "quiet", "-print_format", "json",
            "-show_entries",
            "stream=codec_type,codec_name,sample_rate:stream_tags=language:"
            "stream_disposition=attached_pic,default,forced:format=duration",
            "-i", input};
}

std::optional<SourceStreams> ParseProbeOutput(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue streams = root.value(QStringLiteral("streams"));
    if (!streams.isArray())
        return std::nullopt;

    SourceStreams found;
    int videoStreams = 0;
    for (const QJsonValue& value : streams.toArray()) {
        // An entry that is not an object reads as an empty one, matches no branch below and is
        // skipped.
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        const QJsonObject disposition = stream.value(QStringLiteral("disposition")).toObject();
        const auto marked = [&](const char* name) { return disposition.value(QLatin1String(name)).toInt() != 0; };
        const QString language = stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("language")).toString();
        if (type == QStringLiteral("audio")) {
            found.Audio = true;
            // The prober writes the rate as a decimal text.
            const int rate = stream.value(QStringLiteral("sample_rate")).toString().toInt();
            // The index is the list's size before the push: video, audio, subtitle, audio gives
            // sound indexes 0 and 1.
            found.AudioTracks.push_back({static_cast<int>(found.AudioTracks.size()), language, marked("default"),
                                         rate > 0 ? rate : 0});
        } else if (type == QStringLiteral("video")) {
            // The first attached picture is the cover; further ones change neither CoverIndex nor
            // Video.
            if (marked("attached_pic") && !found.CoverArt) {
                found.CoverArt = true;
                found.CoverIndex = videoStreams;
            } else if (!marked("attached_pic")) {
                found.Video = true;
            }
            // Both kinds of picture count, so a cover after one moving picture gets CoverIndex 1.
            ++videoStreams;
        } else if (type == QStringLiteral("subtitle")) {
            found.Subtitles.push_back({static_cast<int>(found.Subtitles.size()), QString(),
                                       stream.value(QStringLiteral("codec_name")).toString(), language,
                                       marked("default"), marked("forced")});
        }
    }
    // The prober writes the duration as a decimal text, or leaves it out when it has none.
    bool number = false;
    const double seconds =
        root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble(&number);
    if (number && std::isfinite(seconds) && seconds > 0)
        found.Seconds = seconds;
    return found;
}

}  // namespace clipora
