#include "media/SourceProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace clipora {

QStringList ProbeCommand(const QString& appFolder, const QString& input)
{
    return {appFolder + "ffprobe", "-v", "quiet", "-print_format", "json",
            "-show_entries", "stream=codec_type:stream_disposition=attached_pic:format=duration",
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
    for (const QJsonValue& value : streams.toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        const bool attached =
            stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() != 0;
        if (type == QStringLiteral("audio"))
            found.Audio = true;
        else if (type == QStringLiteral("video") && attached)
            found.CoverArt = true;
        else if (type == QStringLiteral("video"))
            found.Video = true;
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
