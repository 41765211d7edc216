#include "support/MediaChecks.h"

#include "support/PspTitleBox.h"
#include "support/ToolRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cstdlib>

namespace clipora::test {

namespace {

QString Quoted(const QString& text)
{
    return '"' + text + '"';
}

// Adds "<property>: <found>, expected <expected>" when the two differ.
void Expect(QStringList& faults, const QString& property, const QString& found, const QString& expected)
{
    if (found != expected)
        faults << property + ": " + Quoted(found) + ", expected " + Quoted(expected);
}

void Expect(QStringList& faults, const QString& property, int found, int expected)
{
    if (found != expected)
        faults << property + QStringLiteral(": %1, expected %2").arg(found).arg(expected);
}

// A duration as ffprobe writes it ("2.002000"); negative when there is none.
double Seconds(const QJsonObject& section)
{
    bool ok = false;
    const double seconds = section.value("duration").toString().toDouble(&ok);
    return ok ? seconds : -1.0;
}

}  // namespace

QList<QJsonObject> MediaProbe::StreamsOf(const QString& type) const
{
    QList<QJsonObject> found;
    for (const QJsonObject& stream : Streams) {
        if (stream.value("codec_type").toString() == type)
            found << stream;
    }
    return found;
}

QJsonObject MediaProbe::FirstOf(const QString& type) const
{
    const QList<QJsonObject> found = StreamsOf(type);
    return found.isEmpty() ? QJsonObject() : found.first();
}

MediaProbe ProbeMedia(const QString& path)
{
    MediaProbe probe;
    probe.Path = path;
    const ToolRun run = RunToolQuietly(
        "ffprobe", {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path}, 60000);
    if (!run.Succeeded) {
        probe.Error = run.Failure;
        return probe;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(run.Output, &parseError);
    if (!document.isObject()) {
        probe.Error = "ffprobe's answer is no JSON object: " + parseError.errorString();
        return probe;
    }
    probe.Format = document.object().value("format").toObject();
    for (const QJsonValue& stream : document.object().value("streams").toArray())
        probe.Streams << stream.toObject();
    return probe;
}

MediaCheck TitleIs(const QString& title)
{
    return [title](const MediaProbe& probe) {
        QStringList faults;
        if (probe.Format.value("format_name").toString().contains("mp4")) {
            const std::optional<QString> found = PspTitleOf(probe.Path);
            if (!found)
                faults << "no title in the PSP's metadata box";
            else
                Expect(faults, "PSP title", *found, title);
        } else {
            Expect(faults, "title", probe.Format.value("tags").toObject().value("title").toString(), title);
        }
        return faults;
    };
}

MediaCheck PspVideo()
{
    return [](const MediaProbe& probe) {
        QStringList faults;
        const int videoStreams = static_cast<int>(probe.StreamsOf("video").size());
        const int audioStreams = static_cast<int>(probe.StreamsOf("audio").size());
        Expect(faults, "video streams", videoStreams, 1);
        Expect(faults, "audio streams", audioStreams, 1);
        Expect(faults, "other streams", static_cast<int>(probe.Streams.size()) - videoStreams - audioStreams, 0);

        const QJsonObject video = probe.FirstOf("video");
        Expect(faults, "video codec", video.value("codec_name").toString(), "h264");
        Expect(faults, "video profile", video.value("profile").toString(), "Main");
        const int level = video.value("level").toInt();
        if (level <= 0 || level > 30)
            faults << QStringLiteral("video level: %1, expected 1 to 30").arg(level);
        Expect(faults, "video width", video.value("width").toInt(), 480);
        Expect(faults, "video height", video.value("height").toInt(), 272);
        Expect(faults, "video pixel format", video.value("pix_fmt").toString(), "yuv420p");

        const QJsonObject audio = probe.FirstOf("audio");
        Expect(faults, "audio codec", audio.value("codec_name").toString(), "aac");
        Expect(faults, "audio profile", audio.value("profile").toString(), "LC");
        Expect(faults, "audio sample rate", audio.value("sample_rate").toString(), "48000");
        Expect(faults, "audio channels", audio.value("channels").toInt(), 2);

        Expect(faults, "brand", probe.Format.value("tags").toObject().value("major_brand").toString(), "MSNV");
        return faults;
    };
}

MediaCheck Mp3Audio()
{
    return [](const MediaProbe& probe) {
        QStringList faults;
        Expect(faults, "format", probe.Format.value("format_name").toString(), "mp3");
        Expect(faults, "audio streams", static_cast<int>(probe.StreamsOf("audio").size()), 1);
        Expect(faults, "audio codec", probe.FirstOf("audio").value("codec_name").toString(), "mp3");
        // A cover picture that came with the source's sound stays with it.
        int others = 0;
        for (const QJsonObject& stream : probe.Streams) {
            const bool cover = stream.value("disposition").toObject().value("attached_pic").toInt() == 1;
            if (stream.value("codec_type").toString() != "audio" && !cover)
                ++others;
        }
        Expect(faults, "streams other than the sound and a cover picture", others, 0);
        return faults;
    };
}

MediaCheck TagIs(const QString& key, const QString& value)
{
    return [key, value](const MediaProbe& probe) {
        QStringList faults;
        const QJsonObject tags = probe.Format.value("tags").toObject();
        if (value.isEmpty() && tags.contains(key))
            faults << key + ": " + Quoted(tags.value(key).toString()) + ", expected none";
        else if (!value.isEmpty())
            Expect(faults, key, tags.value(key).toString(), value);
        return faults;
    };
}

MediaCheck Id3v23AndId3v1()
{
    return [](const MediaProbe& probe) {
        QStringList faults;
        QFile file(probe.Path);
        if (!file.open(QIODevice::ReadOnly) || file.size() < 128 + 10) {
            faults << "the file cannot be read or is too short for its tags";
            return faults;
        }
        const QByteArray head = file.read(5);
        Expect(faults, "ID3v2 marker", QString::fromLatin1(head.left(3)), "ID3");
        Expect(faults, "ID3v2 version", head.size() == 5 ? int(uchar(head.at(3))) : -1, 3);
        file.seek(file.size() - 128);
        Expect(faults, "ID3v1 marker", QString::fromLatin1(file.read(3)), "TAG");
        return faults;
    };
}

MediaCheck Mp3CoverIs(int width, int height)
{
    return [width, height](const MediaProbe& probe) {
        QStringList faults;
        const QList<QJsonObject> pictures = probe.StreamsOf("video");
        Expect(faults, "cover pictures", static_cast<int>(pictures.size()), width == 0 ? 0 : 1);
        if (pictures.size() != 1 || width == 0)
            return faults;
        const QJsonObject cover = pictures.first();
        Expect(faults, "cover codec", cover.value("codec_name").toString(), "mjpeg");
        Expect(faults, "cover profile", cover.value("profile").toString(), "Baseline");
        Expect(faults, "cover pixel format", cover.value("pix_fmt").toString(), "yuvj420p");
        Expect(faults, "cover width", cover.value("width").toInt(), width);
        Expect(faults, "cover height", cover.value("height").toInt(), height);
        Expect(faults, "cover attached_pic", cover.value("disposition").toObject().value("attached_pic").toInt(), 1);
        return faults;
    };
}

MediaCheck DurationNear(double seconds, double toleranceSeconds)
{
    return [=](const MediaProbe& probe) {
        QStringList faults;
        const auto check = [&](const QString& what, double found) {
            if (found < 0)
                faults << what + QStringLiteral(": none, expected %1 s").arg(seconds, 0, 'f', 3);
            else if (found < seconds - toleranceSeconds || found > seconds + toleranceSeconds)
                faults << what + QStringLiteral(": %1 s, expected %2 s within %3 s")
                                     .arg(found, 0, 'f', 3)
                                     .arg(seconds, 0, 'f', 3)
                                     .arg(toleranceSeconds, 0, 'f', 3);
        };
        check("duration", Seconds(probe.Format));
        for (const QJsonObject& stream : probe.Streams) {
            const QString type = stream.value("codec_type").toString();
            if ((type == "video" || type == "audio") && stream.contains("duration"))
                check(type + QStringLiteral(" stream %1 duration").arg(stream.value("index").toInt()), Seconds(stream));
        }
        return faults;
    };
}

::testing::AssertionResult MediaMeets(const QString& path, const std::vector<MediaCheck>& checks)
{
    const MediaProbe probe = ProbeMedia(path);
    if (!probe.Error.isEmpty())
        return ::testing::AssertionFailure() << path.toStdString() << ": " << probe.Error.toStdString();
    QStringList faults;
    for (const MediaCheck& check : checks)
        faults << check(probe);
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path.toStdString() << ":\n  " << faults.join("\n  ").toStdString();
}

double ToneOf(const QString& path)
{
    constexpr int Rate = 48000;
    const ToolRun run = RunToolQuietly(
        "ffmpeg", {"-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar", QString::number(Rate), "-f", "s16le", "-"});
    const qsizetype count = run.Output.size() / 2;
    if (!run.Succeeded || count < Rate / 10)
        return 0;
    const auto* samples = reinterpret_cast<const qint16*>(run.Output.constData());
    // The encoder's start and end are left out: priming and padding are no tone.
    const qsizetype from = count / 10;
    const qsizetype to = count - count / 10;
    int crossings = 0;
    for (qsizetype i = from + 1; i < to; ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    return crossings / 2.0 / (double(to - from) / Rate);
}

QByteArray LumaAtOneSecond(const QString& path)
{
    const ToolRun run = RunToolQuietly(
        "ffmpeg", {"-v", "error", "-ss", "1", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    return run.Succeeded ? run.Output : QByteArray();
}

double MeanLumaDifference(const QByteArray& a, const QByteArray& b, int top, int bottom)
{
    constexpr int Width = 480;
    constexpr int Height = 272;
    if (a.size() != Width * Height || b.size() != Width * Height || top < 0 || bottom > Height || top >= bottom)
        return -1;
    double sum = 0;
    for (qsizetype i = qsizetype(top) * Width; i < qsizetype(bottom) * Width; ++i)
        sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
    return sum / (double(bottom - top) * Width);
}

::testing::AssertionResult DrawnOnlyAtTheBottom(const QString& drawn, const QString& plain)
{
    const QByteArray withText = LumaAtOneSecond(drawn);
    const QByteArray without = LumaAtOneSecond(plain);
    // The bottom fifth holds the subtitles; the top half is far from them.
    const double bottom = MeanLumaDifference(withText, without, 220, 272);
    const double top = MeanLumaDifference(withText, without, 0, 136);
    if (bottom > 3.0 && top >= 0 && top < 1.0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "mean luma difference at the bottom " << bottom << " (expected above 3), at the top "
                                         << top << " (expected below 1)";
}

}  // namespace clipora::test
