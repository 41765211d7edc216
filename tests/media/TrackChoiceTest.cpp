// Which sound and subtitle tracks a conversion takes, for every setting against the kinds of
// sources films and series come as, and what the log says about it.
#include "media/TrackChoice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace clipora {
namespace {

AudioTrack Sound(int index, const QString& language, bool isDefault = false)
{
    AudioTrack track;
    track.Index = index;
    track.Language = language;
    track.Default = isDefault;
    track.SampleRate = 48000;
    return track;
}

SubtitleTrack Text(int index, const QString& language, bool forced = false, bool isDefault = false,
                   const QString& codec = "subrip")
{
    SubtitleTrack track;
    track.Index = index;
    track.Codec = codec;
    track.Language = language;
    track.Forced = forced;
    track.Default = isDefault;
    return track;
}

SourceStreams Film(std::vector<AudioTrack> sound, std::vector<SubtitleTrack> subtitles)
{
    SourceStreams streams;
    streams.Video = true;
    streams.Audio = !sound.empty();
    streams.AudioTracks = std::move(sound);
    streams.Subtitles = std::move(subtitles);
    return streams;
}

MediaOptions Options(const QString& sound, SubtitleMode mode, const QString& subtitleLanguage = QString())
{
    MediaOptions options;
    options.Sound = sound;
    options.Subtitles = mode;
    options.SubtitleLanguage = subtitleLanguage;
    return options;
}

struct TrackCase {
    const char* Case;
    SourceStreams Streams;
    MediaOptions Options;
    QString PageSound;              // the sound's language as a page gave it
    std::optional<int> Audio;       // the sound track mapped; none: the form's own
    std::optional<int> Subtitle;    // the subtitle track's index drawn; none: no subtitles
    bool SubtitleForced = false;
};

// A Japanese film with an English dub: the dub first, the original marked as default; a full
// English track, forced English signs, and forced Japanese for the dub's untranslated parts.
SourceStreams Anime()
{
    return Film({Sound(0, "eng"), Sound(1, "jpn", true)},
                {Text(0, "eng"), Text(1, "eng", true), Text(2, "jpn", true)});
}

TEST(TrackChoiceTest, TakesTheSoundAndSubtitlesTheOptionsCallForFromWhatTheSourceHolds)
{
    const MediaOptions defaults = Options("", SubtitleMode::Foreign);
    const std::vector<TrackCase> cases = {
        {"as the file marks it: the default sound, English subtitles for Japanese", Anime(), defaults, "", 1, 2, true},
        {"as marked, no forced track in the sound's language: the full English one",
         Film({Sound(0, "eng"), Sound(1, "jpn", true)}, {Text(0, "eng"), Text(1, "eng", true)}), defaults, "", 1, 0},
        {"English sound: its forced signs, though no subtitles are wanted", Anime(),
         Options("en", SubtitleMode::Foreign), "", 0, 1, true},
        {"the three-letter form of the code chooses alike", Anime(), Options("eng", SubtitleMode::Foreign), "", 0, 1,
         true},
        {"never: forced signs in the sound's language still", Anime(), Options("en", SubtitleMode::Never), "", 0, 1,
         true},
        {"never, no forced track for the sound", Film({Sound(0, "jpn"), Sound(1, "eng")}, {Text(0, "eng")}),
         Options("ja", SubtitleMode::Never), "", 0, std::nullopt},
        {"a sound language the source lacks: the one marked default", Anime(), Options("fr", SubtitleMode::Never), "",
         1, 2, true},
        {"no track marked: the first", Film({Sound(0, "ger"), Sound(1, "fre")}, {}), defaults, "", 0, std::nullopt},
        {"always, though the sound is in the subtitle language",
         Film({Sound(0, "eng"), Sound(1, "fre")}, {Text(0, "fre"), Text(1, "eng")}), Options("", SubtitleMode::Always),
         "", 0, 1},
        {"foreign, the sound in the subtitle language: none",
         Film({Sound(0, "eng"), Sound(1, "fre")}, {Text(0, "eng")}), defaults, "", 0, std::nullopt},
        {"foreign, the sound's language unknown: none", Film({Sound(0, ""), Sound(1, "und")}, {Text(0, "eng")}),
         defaults, "", 0, std::nullopt},
        {"foreign, the page says the untagged sound is Japanese", Film({Sound(0, "")}, {Text(0, "eng")}), defaults,
         "ja", std::nullopt, 0},
        {"a subtitle language of the user's own", Film({Sound(0, "jpn")}, {Text(0, "eng"), Text(1, "spa")}),
         Options("", SubtitleMode::Foreign, "es"), "", std::nullopt, 1},
        {"no track in the subtitle language: the one marked default",
         Film({Sound(0, "jpn")}, {Text(0, "ger"), Text(1, "fre", false, true)}), defaults, "", std::nullopt, 1},
        {"no track in it and none marked: none", Film({Sound(0, "jpn")}, {Text(0, "ger")}), defaults, "", std::nullopt,
         std::nullopt},
        {"only a forced track in the subtitle language", Film({Sound(0, "jpn")}, {Text(0, "eng", true)}), defaults, "",
         std::nullopt, 0, true},
        {"always, no track says its language (a DVD's own VOB): the first",
         Film({Sound(0, "")}, {Text(0, "", false, false, "dvd_subtitle"), Text(1, "und", false, false, "dvd_subtitle")}),
         Options("", SubtitleMode::Always), "", std::nullopt, 0},
        {"always, no track says its language: the one marked default",
         Film({Sound(0, "")}, {Text(0, ""), Text(1, "", false, true)}), Options("", SubtitleMode::Always), "",
         std::nullopt, 1},
        {"always, a track without a language beside one in another: none",
         Film({Sound(0, "")}, {Text(0, "ger"), Text(1, "")}), Options("", SubtitleMode::Always), "", std::nullopt,
         std::nullopt},
        {"foreign, no track says its language: none", Film({Sound(0, "jpn")}, {Text(0, "")}), defaults, "",
         std::nullopt, std::nullopt},
        {"one sound track keeps the form it always had", Film({Sound(0, "jpn")}, {}), Options("en", SubtitleMode::Never),
         "", std::nullopt, std::nullopt},
    };
    for (const TrackCase& c : cases) {
        SCOPED_TRACE(c.Case);
        const TrackChoice choice = ChooseTracks(c.Streams, {}, c.Options, "en", c.PageSound);
        EXPECT_EQ(choice.Selection.Audio, c.Audio);
        ASSERT_EQ(choice.Selection.Subtitle.has_value(), c.Subtitle.has_value());
        if (c.Subtitle) {
            EXPECT_EQ(choice.Selection.Subtitle->Index, *c.Subtitle);
            EXPECT_EQ(choice.Selection.Subtitle->Forced, c.SubtitleForced);
        }
    }
}

TEST(TrackChoiceTest, ASubtitleFileBesideTheVideoComesBeforeTheSourcesOwnTracks)
{
    SubtitleTrack beside = Text(0, "en");
    beside.File = "/v/film.en.srt";
    const TrackChoice choice =
        ChooseTracks(Film({Sound(0, "jpn")}, {Text(0, "eng")}), {beside}, Options("", SubtitleMode::Foreign), "en");
    ASSERT_TRUE(choice.Selection.Subtitle);
    EXPECT_EQ(choice.Selection.Subtitle->File, "/v/film.en.srt");
    // A video with no tracks of its own but the file beside it.
    const TrackChoice alone = ChooseTracks(Film({Sound(0, "")}, {}), {beside}, Options("", SubtitleMode::Always), "en");
    ASSERT_TRUE(alone.Selection.Subtitle);
    EXPECT_EQ(alone.Selection.Subtitle->File, "/v/film.en.srt");
}

TEST(TrackChoiceTest, TheLogSaysWhatWasChosenWhenThereWasAChoice)
{
    struct LineCase {
        const char* Case;
        SourceStreams Streams;
        MediaOptions Options;
        bool AudioOnly;
        QString Line;
        QString Undrawable;
    };
    const std::vector<LineCase> cases = {
        {"subtitles drawn", Film({Sound(0, "jpn")}, {Text(0, "eng")}), Options("", SubtitleMode::Foreign), false,
         "Sound: Japanese; subtitles: English, drawn into the picture.", ""},
        {"two sound tracks, no subtitles", Film({Sound(0, "eng"), Sound(1, "jpn")}, {}),
         Options("", SubtitleMode::Foreign), false, "Sound: English (2 tracks); no subtitles.", ""},
        {"a track without a language", Film({Sound(0, ""), Sound(1, "")}, {}), Options("", SubtitleMode::Foreign),
         false, "Sound: unknown language (2 tracks); no subtitles.", ""},
        {"subtitles there but not wanted", Film({Sound(0, "eng")}, {Text(0, "eng")}),
         Options("", SubtitleMode::Foreign), false, "Sound: English; no subtitles.", ""},
        {"no choice: one sound track, no subtitles", Film({Sound(0, "eng")}, {}), Options("", SubtitleMode::Always),
         false, "", ""},
        {"an MP3 of two tracks", Film({Sound(0, "eng"), Sound(1, "jpn", true)}, {Text(0, "eng")}),
         Options("", SubtitleMode::Always), true, "Sound: Japanese (2 tracks).", ""},
        {"an MP3 of one track", Film({Sound(0, "eng")}, {Text(0, "eng")}), Options("", SubtitleMode::Always), true, "",
         ""},
        {"always, a picture track that does not say its language",
         Film({Sound(0, "")}, {Text(0, "", false, false, "dvd_subtitle")}), Options("", SubtitleMode::Always), false,
         "Sound: unknown language; subtitles: unknown language, drawn into the picture.", ""},
        {"a track FFmpeg cannot draw", Film({Sound(0, "jpn")}, {Text(0, "eng", false, false, "dvb_teletext")}),
         Options("", SubtitleMode::Foreign), false, "Sound: Japanese; no subtitles.",
         "The English subtitles (dvb_teletext) cannot be drawn into the picture; the video is converted without them."},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.Case);
        const TrackChoice choice = ChooseTracks(c.Streams, {}, c.Options, "en", QString(), c.AudioOnly);
        EXPECT_EQ(choice.Line, c.Line);
        EXPECT_EQ(choice.UndrawableLine, c.Undrawable);
        if (c.AudioOnly || !c.Undrawable.isEmpty()) {
            EXPECT_FALSE(choice.Selection.Subtitle);
        }
    }
}

TEST(TrackChoiceTest, AnMp3KeepsTheSourcesCoverPictureAndNoFilmsFrame)
{
    SourceStreams song;
    song.CoverArt = true;
    song.CoverIndex = 1;
    song.Audio = true;
    song.AudioTracks = {Sound(0, "eng")};
    struct CoverCase {
        const char* Case;
        SourceStreams Streams;
        bool AudioOnly;
        std::optional<int> Cover;
    };
    SourceStreams dubbedSong = song;
    dubbedSong.AudioTracks = {Sound(0, "eng"), Sound(1, "jpn", true)};
    const std::vector<CoverCase> cases = {
        {"a song of one track with its cover", song, true, 1},
        {"a song of two tracks with its cover", dubbedSong, true, 1},
        {"a film has no cover", Film({Sound(0, "eng")}, {}), true, std::nullopt},
        {"a video takes no cover", song, false, std::nullopt},
    };
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(ChooseTracks(c.Streams, {}, MediaOptions{}, "en", QString(), c.AudioOnly).Selection.Cover, c.Cover);
    }
}

TEST(TrackChoiceTest, SubtitleFilesBesideAVideoAreThoseWithItsBaseName)
{
    QTemporaryDir temporary;
    const QString folder = temporary.path();
    for (const char* name : {"my film.mkv", "my film.srt", "my film.en.srt", "my film.forced.ja.ass", "my film.de.vtt",
                             "my film.part2.srt", "my film.en.txt", "my film 2.srt", "other.en.srt", "my film.ssa"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:00,000 --> 00:00:01,000\nhi\n");
    }
    QDir(folder).mkdir("my film.fr.srt");

    const std::vector<SubtitleTrack> found = SidecarSubtitles(folder + "/my film.mkv");
    struct Expected {
        QString Name;
        QString Codec;
        QString Language;
        bool Forced;
    };
    const std::vector<Expected> expected = {{"my film.de.vtt", "webvtt", "de", false},
                                            {"my film.en.srt", "subrip", "en", false},
                                            {"my film.forced.ja.ass", "ass", "ja", true},
                                            {"my film.srt", "subrip", "", false},
                                            {"my film.ssa", "ass", "", false}};
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].Name.toStdString());
        EXPECT_EQ(found[i].File, folder + "/" + expected[i].Name);
        EXPECT_EQ(found[i].Codec, expected[i].Codec);
        EXPECT_EQ(found[i].Language, expected[i].Language);
        EXPECT_EQ(found[i].Forced, expected[i].Forced);
        EXPECT_TRUE(found[i].Default);
    }
    // Such a file is drawn when subtitles are wanted, even in a language the options did not name.
    const TrackChoice always = ChooseTracks(Film({Sound(0, "")}, {}), {found.at(3)}, Options("", SubtitleMode::Always), "");
    ASSERT_TRUE(always.Selection.Subtitle);
    EXPECT_EQ(always.Selection.Subtitle->File, folder + "/my film.srt");
}

}  // namespace
}  // namespace clipora
