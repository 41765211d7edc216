// What a converted file must be, checked through ffprobe: the PSP's own video form, an MP3, a
// duration. Each check names every property that misses, with what was found and what was
// expected, so a failure says why the PSP would refuse the file.
//
//     EXPECT_TRUE(test::MediaMeets(output, {test::PspVideo(), test::DurationNear(3.0, test::DurationTolerance)}));
//
// A test that needs a property of its own writes a MediaCheck of its own and lists it beside
// these.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace clipora::test {

// ffprobe's view of a file: its format section and its streams.
struct MediaProbe {
    QString Path;
    QString Error;   // why ffprobe gave nothing; empty when it answered
    QJsonObject Format;
    QList<QJsonObject> Streams;

    // The streams whose codec_type is `type` ("video", "audio", ...).
    QList<QJsonObject> StreamsOf(const QString& type) const;
    // The first of them, or an empty object.
    QJsonObject FirstOf(const QString& type) const;
};

MediaProbe ProbeMedia(const QString& path);

// One requirement on a probed file: a line for each property that misses it, nothing when the
// file meets it.
using MediaCheck = std::function<QStringList(const MediaProbe&)>;

// What a PSP plays: exactly one video and one audio stream and nothing else; H.264 Main profile
// at level 3.0 or below, 480x272, yuv420p; AAC LC, 48 kHz, stereo; the PSP's MP4 brand.
MediaCheck PspVideo();

// An MP3 file: the MP3 format with one MP3 audio stream and no other stream but a cover picture.
MediaCheck Mp3Audio();

// The title the player shows: for a PSP video the one in Sony's box that the handheld's video list
// reads, for any other file the container's title as ffprobe reads it (an MP3's ID3 title).
MediaCheck TitleIs(const QString& title);

// The container's tag `key` as ffprobe names it (an MP3's ID3 frames: "artist", "album", "track")
// holds `value`; an empty `value`: the file has no such tag.
MediaCheck TagIs(const QString& key, const QString& value);

// The tags the PSP's music player reads: an ID3v2.3 tag at the start of the file (ffprobe does not
// say the version: the first bytes "ID3" and 3) and an ID3v1 tag in its last 128 bytes ("TAG").
MediaCheck Id3v23AndId3v1();

// The MP3's one cover picture: a baseline JPEG (4:2:0) of `width` x `height`, marked as the
// attached picture; with a width of 0, no picture at all.
MediaCheck Mp3CoverIs(int width, int height);

// The container's duration, and that of each audio and video stream that states one, lie within
// `toleranceSeconds` of `seconds`.
MediaCheck DurationNear(double seconds, double toleranceSeconds);

// How far a converted file's length may lie from its source's: a quarter of a second; where the
// conversion keeps the length but for the PSP video's frames, a tenth of a second and one frame.
inline constexpr double DurationTolerance = 0.25;
inline constexpr double FrameDurationTolerance = 0.1 + 1001.0 / 30000.0;

// Probes `path` once and runs every check; the failure message lists each missed property.
::testing::AssertionResult MediaMeets(const QString& path, const std::vector<MediaCheck>& checks);

// The tone of a file's first sound track in Hz, from how often its wave crosses zero: each sound
// track of a test's source is a tone of its own, so the output's tone tells which was taken. 0 when
// there is no sound.
double ToneOf(const QString& path);

// The luma of a PSP video's picture one second in: 480 x 272 bytes, empty when there is none.
QByteArray LumaAtOneSecond(const QString& path);

// The mean difference of two such pictures between rows `top` and `bottom`; negative when either is
// no such picture.
double MeanLumaDifference(const QByteArray& a, const QByteArray& b, int top, int bottom);

// Something was drawn into the bottom of `drawn`'s picture (subtitles) that `plain`, the same
// conversion without it, lacks, and the picture above it is the same.
::testing::AssertionResult DrawnOnlyAtTheBottom(const QString& drawn, const QString& plain);

inline ::testing::AssertionResult IsPspVideo(const QString& path)
{
    return MediaMeets(path, {PspVideo()});
}

}  // namespace clipora::test
