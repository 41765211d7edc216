// The command forms as the converters receive them: the program from the program folder, the two
// paths each as one argument in its place, and every other argument the program's own.
#include "media/ConverterTools.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace clipora {
namespace {

using FormMaker = QStringList (*)(const QString&, const QString&, const QString&);

struct CommandForm {
    const char* Name;
    FormMaker Make;
    QString Tool;
    QString InputFlag;    // the argument before the input; empty: the input comes first
    QString OutputFlag;   // the argument before the output; empty: the output comes last
};

struct Paths {
    const char* Case;
    QString AppFolder;
    QString Input;
    QString Output;
};

const QString Title = QStringLiteral("A title");

// An MP3 with every tag given and a picture file for its cover.
Mp3Tags FullTags()
{
    Mp3Tags tags;
    tags.Artist = "An uploader";
    tags.Album = "A playlist";
    tags.Track = 7;
    tags.CoverFile = "/t/thumbnail.webp";
    return tags;
}

const std::vector<CommandForm> Forms = {
    {"MEncoder AVI", &MencoderAviForm, "mencoder", "", "-o"},
    {"FFmpeg PSP", [](const QString& a, const QString& i, const QString& o) { return FfmpegPspForm(a, i, o, Title); },
     "ffmpeg", "-i", ""},
    {"FFmpeg MP3", [](const QString& a, const QString& i, const QString& o) { return FfmpegAudioForm(a, i, o, Title); },
     "ffmpeg", "-i", ""},
    {"FFmpeg MP3 with its tags and a cover file",
     [](const QString& a, const QString& i, const QString& o) { return FfmpegAudioForm(a, i, o, Title, {}, FullTags()); },
     "ffmpeg", "-i", ""},
    {"FFmpeg PSP with a silent track",
     [](const QString& a, const QString& i, const QString& o) { return FfmpegPspSilentForm(a, i, o, Title); },
     "ffmpeg", "-i", ""},
    {"FFmpeg PSP with the cover picture",
     [](const QString& a, const QString& i, const QString& o) { return FfmpegPspStillForm(a, i, o, Title, true, 3.5); },
     "ffmpeg", "-i", ""},
    {"FFmpeg PSP on black, length unknown",
     [](const QString& a, const QString& i, const QString& o) { return FfmpegPspStillForm(a, i, o, Title, false, {}); },
     "ffmpeg", "-i", ""},
    {"FFmpeg picture of a video's frame",
     [](const QString& a, const QString& i, const QString& o) {
         return FfmpegPictureForm(a, i, o, 12.5, 5, PictureSource::Video);
     },
     "ffmpeg", "-i", ""},
    {"FFmpeg picture of a picture file",
     [](const QString& a, const QString& i, const QString& o) {
         return FfmpegPictureForm(a, i, o, 0, 5, PictureSource::Image);
     },
     "ffmpeg", "-i", ""},
};

// The forms that write a file the user keeps, made with a title of the test's choice.
using TitledMaker = QStringList (*)(const QString&, const QString&, const QString&, const QString&);

struct TitledForm {
    const char* Name;
    TitledMaker Make;
};

const std::vector<TitledForm> TitledForms = {
    {"FFmpeg PSP",
     [](const QString& a, const QString& i, const QString& o, const QString& t) { return FfmpegPspForm(a, i, o, t); }},
    {"FFmpeg MP3",
     [](const QString& a, const QString& i, const QString& o, const QString& t) { return FfmpegAudioForm(a, i, o, t); }},
    {"FFmpeg MP3 with its tags and a cover file",
     [](const QString& a, const QString& i, const QString& o, const QString& t) {
         return FfmpegAudioForm(a, i, o, t, {}, FullTags());
     }},
    {"FFmpeg PSP with a silent track",
     [](const QString& a, const QString& i, const QString& o, const QString& t) {
         return FfmpegPspSilentForm(a, i, o, t);
     }},
    {"FFmpeg PSP with the cover picture",
     [](const QString& a, const QString& i, const QString& o, const QString& t) {
         return FfmpegPspStillForm(a, i, o, t, true, 3.5);
     }},
    {"FFmpeg PSP on black, length unknown",
     [](const QString& a, const QString& i, const QString& o, const QString& t) {
         return FfmpegPspStillForm(a, i, o, t, false, {});
     }},
};

const std::vector<Paths> PathCases = {
    {"plain", "/app/", "/v/clip.flv", "/o/clip.mp4"},
    {"blanks and quotes", "/my apps/", "/v/a \"b\" c.flv", "/o/x \" -y -i y \".mp4"},
    {"names that read as options", "/app/", "-vf scale=1:1", "-map 0:s -f psp"},
    {"filter and list characters", "/a=b/", "/v/x=1:y,2;[0].flv", "/o/movie='x'[out].mp4"},
    {"non-ASCII and trailing blanks", "/ä/", "/v/Grüße .flv", "/o/Видео  .mp3"},
};

// The form with the program and the two paths replaced by markers: what the program adds itself.
QStringList OwnPart(QStringList argv, qsizetype input, qsizetype output)
{
    argv[0] = "<program>";
    argv[input] = "<input>";
    argv[output] = "<output>";
    return argv;
}

TEST(ConverterToolsTest, PathsAreSingleArgumentsInTheirPlacesAndEverythingElseIsTheProgramsOwn)
{
    for (const CommandForm& form : Forms) {
        SCOPED_TRACE(form.Name);
        QStringList own;
        for (const Paths& paths : PathCases) {
            SCOPED_TRACE(paths.Case);
            const QStringList argv = form.Make(paths.AppFolder, paths.Input, paths.Output);
            ASSERT_GE(argv.size(), 3);
            EXPECT_EQ(argv.first(), paths.AppFolder + form.Tool);
            ASSERT_EQ(argv.count(paths.Input), 1) << "the input is one argument";
            ASSERT_EQ(argv.count(paths.Output), 1) << "the output is one argument";
            const qsizetype input = argv.indexOf(paths.Input);
            const qsizetype output = argv.indexOf(paths.Output);
            if (form.InputFlag.isEmpty())
                EXPECT_EQ(input, 1);
            else
                EXPECT_EQ(argv.at(input - 1), form.InputFlag);
            if (form.OutputFlag.isEmpty())
                EXPECT_EQ(output, argv.size() - 1);
            else
                EXPECT_EQ(argv.at(output - 1), form.OutputFlag);
            // Nothing else depends on the paths: no piece of a name becomes an argument of its own.
            const QStringList part = OwnPart(argv, input, output);
            if (own.isEmpty())
                own = part;
            EXPECT_EQ(part, own);
        }
    }
}

struct SourceCase {
    const char* Case;
    std::optional<SourceStreams> Streams;
    QStringList Expected;
};

TEST(ConverterToolsTest, ThePspFormFitsWhatTheSourceHolds)
{
    const QString app = "/app/";
    const QString in = "/v/in";
    const QString out = "/o/out.mp4";
    const auto streams = [](bool video, bool cover, bool audio, std::optional<double> seconds) {
        SourceStreams found;
        found.Video = video;
        found.CoverArt = cover;
        found.Audio = audio;
        found.Seconds = seconds;
        return std::optional<SourceStreams>(found);
    };
    const std::vector<SourceCase> cases = {
        {"the prober did not answer", std::nullopt, FfmpegPspForm(app, in, out, Title)},
        {"picture and sound", streams(true, false, true, 2.0), FfmpegPspForm(app, in, out, Title)},
        {"picture, sound and a cover", streams(true, true, true, 2.0), FfmpegPspForm(app, in, out, Title)},
        {"picture only", streams(true, false, false, 2.0), FfmpegPspSilentForm(app, in, out, Title)},
        {"sound only", streams(false, false, true, 2.0), FfmpegPspStillForm(app, in, out, Title, false, 2.0)},
        {"sound with a cover", streams(false, true, true, std::nullopt),
         FfmpegPspStillForm(app, in, out, Title, true, {})},
        {"neither: FFmpeg says why", streams(false, false, false, 2.0), FfmpegPspForm(app, in, out, Title)},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(FfmpegPspFormFor(app, in, out, Title, c.Streams), c.Expected);
    }
}

TEST(ConverterToolsTest, AStillPictureLastsAsLongAsTheSoundOrUntilTheSoundEnds)
{
    // FFmpeg's -shortest overshoots by seconds when the endless stream is the picture, so a known
    // length bounds the picture itself.
    const QStringList known = FfmpegPspStillForm("/app/", "/v/in", "/o/out.mp4", Title, true, 183.25);
    EXPECT_FALSE(known.contains("-shortest"));
    EXPECT_TRUE(known.filter(":d=183.250000").size() == 1) << known.join(' ').toStdString();
    const QStringList unknown = FfmpegPspStillForm("/app/", "/v/in", "/o/out.mp4", Title, false, {});
    EXPECT_TRUE(unknown.contains("-shortest"));
    EXPECT_TRUE(unknown.filter(":d=").isEmpty());
}

struct TitleCase {
    const char* Case;
    QString Title;
};

TEST(ConverterToolsTest, TheTitleIsOneMetadataArgumentBeforeTheOutputAndChangesNothingElse)
{
    const std::vector<TitleCase> titles = {
        {"plain", "My clip"},
        {"quotes and blanks", "a \"quoted\" title  with blanks "},
        {"reads as options", "-y -i /etc/passwd -f null"},
        {"equals signs and separators", "a=b:c;d,e [0] 'x'"},
        {"dropped by the name filter", "Épisode 1/2: \"très\" long? *ok* | 日本語"},
        {"a line break", "first\nsecond"},
        {"empty", ""},
    };
    for (const TitledForm& form : TitledForms) {
        SCOPED_TRACE(form.Name);
        QStringList own;
        for (const TitleCase& title : titles) {
            SCOPED_TRACE(title.Case);
            const QString output = "/o/out.mp4";
            const QStringList argv = form.Make("/app/", "/v/in", output, title.Title);
            const QString argument = "title=" + title.Title;
            ASSERT_EQ(argv.count(argument), 1) << argv.join(' ').toStdString();
            const qsizetype at = argv.indexOf(argument);
            EXPECT_EQ(argv.at(at - 1), "-metadata");
            EXPECT_LT(at, argv.indexOf(output)) << "an option after the output file is not the output's";
            QStringList rest = argv;
            rest[at] = "<title>";
            if (own.isEmpty())
                own = rest;
            EXPECT_EQ(rest, own);
        }
    }
}

struct CutCase {
    const char* Case;
    QString Title;
    QString Expected;
};

TEST(ConverterToolsTest, LongTitlesAreCutTo255BetweenWholeCharacters)
{
    const QString accent = QString("e") + QChar(0x0301);   // e and a combining acute accent
    const QString clef = QString::fromUcs4(U"\U0001D11E"); // a surrogate pair
    const std::vector<CutCase> cases = {
        {"short", "A title", "A title"},
        {"exactly 255", QString(255, 'a'), QString(255, 'a')},
        {"256 letters", QString(256, 'a'), QString(255, 'a')},
        {"far too long", QString(1000, 'b'), QString(255, 'b')},
        {"an accent across the cut", QString(254, 'a') + accent + "z", QString(254, 'a')},
        {"an accent just inside", QString(253, 'a') + accent + "z", QString(253, 'a') + accent},
        {"a surrogate pair across the cut", QString(254, 'a') + clef + "z", QString(254, 'a')},
        {"Japanese", QString(300, QChar(0x65E5)), QString(255, QChar(0x65E5))},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(MetadataTitle(c.Title), c.Expected);
        // The forms hand on the cut title.
        EXPECT_TRUE(FfmpegPspForm("/app/", "/v/in", "/o/out.mp4", c.Title).contains("title=" + c.Expected));
        EXPECT_TRUE(FfmpegAudioForm("/app/", "/v/in", "/o/out.mp3", c.Title).contains("title=" + c.Expected));
    }
}

// The argument that follows `option` in `argv`; empty when there is none.
QString After(const QStringList& argv, const QString& option)
{
    const qsizetype at = argv.indexOf(option);
    return at >= 0 && at + 1 < argv.size() ? argv.at(at + 1) : QString();
}

// Every argument that follows `option` in `argv`, in their order.
QStringList ValuesOf(const QStringList& argv, const QString& option)
{
    QStringList values;
    for (qsizetype at = 0; at + 1 < argv.size(); ++at) {
        if (argv.at(at) == option)
            values.append(argv.at(at + 1));
    }
    return values;
}

struct PictureCase {
    const char* Case;
    PictureSource Source;
    QString Input;
};

// FFmpeg's image writer takes a "%d" in the output's name for the number of a series, and its image
// reader a "%d" or a glob in the input's: either would be another file than the one named.
TEST(ConverterToolsTest, ThePictureIsWrittenToItsNameAndAPictureFileReadAsTheFileItNames)
{
    const QString output = "/o/100%d [x]/clip%03d*.JPG";
    const std::vector<PictureCase> cases = {
        {"a video's frame", PictureSource::Video, "/v/clips %d/a*b?.mp4"},
        {"the page's picture", PictureSource::Image, "/v/clips %d/a*b?{1,2}[3].jpg"},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.Case);
        const QStringList argv = FfmpegPictureForm("/app/", c.Input, output, 12.5, 5, c.Source);
        const qsizetype input = argv.indexOf(c.Input);
        ASSERT_GT(input, 0);
        ASSERT_EQ(argv.last(), output);
        const QStringList before = argv.mid(0, input);
        const QStringList after = argv.mid(input + 1);
        // Output options stand between the input and the output.
        EXPECT_EQ(After(after, "-update"), QStringLiteral("1"));
        EXPECT_EQ(After(after, "-f"), QStringLiteral("image2"));
        EXPECT_EQ(After(after, "-c:v"), QStringLiteral("mjpeg"));
        EXPECT_EQ(After(after, "-q:v"), QStringLiteral("5"));
        EXPECT_EQ(After(after, "-frames:v"), QStringLiteral("1"));
        EXPECT_FALSE(after.contains("-pattern_type"));
        EXPECT_EQ(After(before, "-ss"), QStringLiteral("12.500"));
        if (c.Source == PictureSource::Image) {
            EXPECT_EQ(After(before, "-pattern_type"), QStringLiteral("none"));
            EXPECT_EQ(After(before, "-f"), QStringLiteral("image2")) << "no reader named to take -pattern_type";
        } else {
            // FFmpeg's video readers refuse an option they do not have.
            EXPECT_FALSE(before.contains("-pattern_type"));
            EXPECT_FALSE(before.contains("-f"));
        }
    }
}

TEST(ConverterToolsTest, TheChosenSoundTrackAndTheLoudnessAreInTheForms)
{
    const QString loudnorm = "loudnorm=I=-16:TP=-1.5:LRA=11";
    TrackSelection second;
    second.Audio = 2;
    TrackSelection even;
    even.EvenLoudness = true;

    // No choice made: the forms as they always were.
    EXPECT_EQ(FfmpegPspForm("/app/", "/v/in", "/o/out.mp4", Title, TrackSelection{}), FfmpegPspForm("/app/", "/v/in", "/o/out.mp4", Title));
    EXPECT_TRUE(FfmpegPspForm("/app/", "/v/in", "/o/out.mp4", Title).join(' ').contains("-map 0:a:0"));
    EXPECT_FALSE(FfmpegAudioForm("/app/", "/v/in", "/o/out.mp3", Title).contains("-map"));
    EXPECT_FALSE(FfmpegPspForm("/app/", "/v/in", "/o/out.mp4", Title).contains("-af"));

    const QStringList psp = FfmpegPspForm("/app/", "/v/in", "/o/out.mp4", Title, second);
    EXPECT_TRUE(psp.join(' ').contains("-map 0:a:2")) << psp.join(' ').toStdString();
    EXPECT_FALSE(psp.join(' ').contains("-map 0:a:0"));
    const QStringList still = FfmpegPspStillForm("/app/", "/v/in", "/o/out.mp4", Title, false, 3.0, second);
    EXPECT_TRUE(still.join(' ').contains("-map 0:a:2")) << still.join(' ').toStdString();

    const QStringList evenPsp = FfmpegPspForm("/app/", "/v/in", "/o/out.mp4", Title, even);
    EXPECT_EQ(After(evenPsp, "-af"), loudnorm);
    EXPECT_EQ(After(evenPsp, "-ar"), "48000") << "the PSP's rate stays";
    // The silent track of a video without sound is silence already.
    EXPECT_FALSE(FfmpegPspSilentForm("/app/", "/v/in", "/o/out.mp4", Title, even).contains("-af"));

    struct Mp3Case {
        const char* Case;
        std::optional<int> Audio;
        std::optional<int> Cover;
        bool Even;
        int SampleRate;
        QStringList Maps;
        QString Loudness;   // the -af filter; empty: none
        QString Rate;       // the -ar rate; empty: none
    };
    const std::vector<Mp3Case> cases = {
        {"one track: FFmpeg's own pick", std::nullopt, std::nullopt, false, 44100, {}, "", ""},
        {"the second of two tracks", 1, std::nullopt, false, 44100, {"0:a:1"}, "", ""},
        {"with its cover", 1, 0, false, 44100, {"0:a:1", "0:v:0"}, "", ""},
        {"one track and a cover: both named", std::nullopt, 1, false, 44100, {"0:a:0", "0:v:1"}, "", ""},
        {"even loudness keeps the source's rate", std::nullopt, std::nullopt, true, 44100, {}, loudnorm, "44100"},
        {"a rate MP3 cannot hold", std::nullopt, std::nullopt, true, 96000, {}, loudnorm, "48000"},
        {"a rate not known", 0, std::nullopt, true, 0, {"0:a:0"}, loudnorm, "48000"},
    };
    for (const Mp3Case& c : cases) {
        SCOPED_TRACE(c.Case);
        TrackSelection tracks;
        tracks.Audio = c.Audio;
        tracks.Cover = c.Cover;
        tracks.EvenLoudness = c.Even;
        tracks.SampleRate = c.SampleRate;
        const QStringList argv = FfmpegAudioForm("/app/", "/v/in", "/o/out.mp3", Title, tracks);
        EXPECT_EQ(ValuesOf(argv, "-map"), c.Maps);
        EXPECT_EQ(After(argv, "-af"), c.Loudness);
        EXPECT_EQ(After(argv, "-ar"), c.Rate);
        // The source's own tags come from the sound track taken, and from the file.
        EXPECT_EQ(ValuesOf(argv, "-map_metadata:g"),
                  QStringList({"0:g", "0:s:a:" + QString::number(c.Audio.value_or(0))}));
    }
}

TEST(ConverterToolsTest, TextSubtitlesAreDrawnAfterTheScalingAndPicturesOverlaidBeforeIt)
{
    const QString picture = After(FfmpegPspForm("/app/", "/v/in.mkv", "/o/out.mp4", Title), "-vf");
    ASSERT_FALSE(picture.isEmpty());

    SubtitleTrack inside;
    inside.Index = 1;
    inside.Codec = "ass";
    TrackSelection text;
    text.Subtitle = inside;
    const QStringList drawn = FfmpegPspForm("/app/", "/v/in.mkv", "/o/out.mp4", Title, text);
    EXPECT_EQ(After(drawn, "-vf"), picture + ",subtitles=filename=/v/in.mkv:si=1");
    EXPECT_EQ(After(drawn, "-map"), "0:v:0");

    SubtitleTrack beside;
    beside.File = "/v/in.en.srt";
    beside.Codec = "subrip";
    TrackSelection file;
    file.Subtitle = beside;
    EXPECT_EQ(After(FfmpegPspForm("/app/", "/v/in.mkv", "/o/out.mp4", Title, file), "-vf"),
              picture + ",subtitles=filename=/v/in.en.srt");
    // A video without sound gets its subtitles all the same.
    EXPECT_EQ(After(FfmpegPspSilentForm("/app/", "/v/in.mkv", "/o/out.mp4", Title, file), "-vf"),
              picture + ",subtitles=filename=/v/in.en.srt");

    SubtitleTrack pictures;
    pictures.Index = 2;
    pictures.Codec = "hdmv_pgs_subtitle";
    TrackSelection bitmap;
    bitmap.Subtitle = pictures;
    const QStringList overlaid = FfmpegPspForm("/app/", "/v/in.mkv", "/o/out.mp4", Title, bitmap);
    EXPECT_FALSE(overlaid.contains("-vf"));
    EXPECT_EQ(After(overlaid, "-filter_complex"),
              "[0:s:2][0:v:0]scale2ref[subtitle][picture];[picture][subtitle]overlay=eof_action=pass," + picture + "[v]");
    EXPECT_EQ(After(overlaid, "-map"), "[v]");
}

TEST(ConverterToolsTest, EveryMp3GetsId3v23AndId3v1TagsWithWhatIsGivenEachOneArgument)
{
    struct TagCase {
        const char* Case;
        Mp3Tags Tags;
        QStringList Metadata;   // every -metadata value, in order
    };
    const auto tags = [](const QString& artist, const QString& album, int track) {
        Mp3Tags made;
        made.Artist = artist;
        made.Album = album;
        made.Track = track;
        return made;
    };
    const std::vector<TagCase> cases = {
        {"nothing given: the source's own stay", {}, {"title=A title"}},
        {"a page's uploader, a playlist and the place in it", tags("Up Loader", "Road Trip", 3),
         {"title=A title", "artist=Up Loader", "album=Road Trip", "track=3"}},
        {"an artist alone", tags("Up Loader", "", 0), {"title=A title", "artist=Up Loader"}},
        {"a value that reads as options or holds equals signs stays one argument",
         tags("-y -i /etc/passwd", "a=b \"c\" d", 12), {"title=A title", "artist=-y -i /etc/passwd",
                                                        "album=a=b \"c\" d", "track=12"}},
        {"no place below 1", tags("", "", -4), {"title=A title"}},
        {"long values cut like the title", tags(QString(300, 'x'), QString(256, 'y'), 0),
         {"title=A title", "artist=" + QString(255, 'x'), "album=" + QString(255, 'y')}},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.Case);
        const QStringList argv = FfmpegAudioForm("/app/", "/v/in", "/o/out.mp3", Title, {}, c.Tags);
        EXPECT_EQ(ValuesOf(argv, "-metadata"), c.Metadata);
        // The PSP reads ID3v2.3, not FFmpeg's default 2.4; both are options of the output.
        EXPECT_EQ(After(argv, "-id3v2_version"), "3");
        EXPECT_EQ(After(argv, "-write_id3v1"), "1");
        EXPECT_EQ(argv.last(), "/o/out.mp3");
        EXPECT_EQ(argv.count("/v/in"), 1);
    }
}

TEST(ConverterToolsTest, TheCoverIsTheGivenPictureOrTheSourcesOwnAsAJpegOfAtMost300)
{
    const QStringList encoding = {"-frames:v", "1", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "2",
                                  "-vf", "scale='min(300,iw)':'min(300,ih)':force_original_aspect_ratio=decrease",
                                  "-disposition:v:0", "attached_pic", "-metadata:s:v:0", "comment=Cover (front)"};
    struct CoverCase {
        const char* Case;
        std::optional<int> SourceCover;
        QString CoverFile;
        QStringList Inputs;   // every -i value
        QStringList Maps;
    };
    const QString thumbnail = "/t/thumb %d *?[1].jpg";
    const std::vector<CoverCase> cases = {
        {"the source's own", 1, "", {"/v/in"}, {"0:a:0", "0:v:1"}},
        {"a page's thumbnail", std::nullopt, thumbnail, {"/v/in", thumbnail}, {"0:a:0", "1:v:0"}},
        {"the given picture in place of the source's", 0, thumbnail, {"/v/in", thumbnail}, {"0:a:0", "1:v:0"}},
    };
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.Case);
        TrackSelection tracks;
        tracks.Cover = c.SourceCover;
        Mp3Tags tags;
        tags.CoverFile = c.CoverFile;
        const QStringList argv = FfmpegAudioForm("/app/", "/v/in", "/o/out.mp3", Title, tracks, tags);
        EXPECT_EQ(ValuesOf(argv, "-i"), c.Inputs);
        EXPECT_EQ(ValuesOf(argv, "-map"), c.Maps);
        const qsizetype from = argv.indexOf("-frames:v");
        ASSERT_GE(from, 0) << argv.join(' ').toStdString();
        EXPECT_EQ(argv.mid(from, encoding.size()), encoding);
        EXPECT_FALSE(argv.contains("-vn"));
        if (!c.CoverFile.isEmpty()) {
            // Read by its content, the name as it is: image2pipe, whose input no pattern option
            // reaches, right before the picture's -i.
            const qsizetype picture = argv.indexOf(c.CoverFile);
            EXPECT_EQ(argv.mid(picture - 3, 3), QStringList({"-f", "image2pipe", "-i"}));
            EXPECT_FALSE(argv.contains("-pattern_type"));
            // Its tags are no part of the MP3's.
            EXPECT_FALSE(ValuesOf(argv, "-map_metadata:g").join(' ').contains("1:"));
        }
    }
    // Without a cover no picture goes into the MP3, not even a film's frame.
    const QStringList plain = FfmpegAudioForm("/app/", "/v/film.mkv", "/o/out.mp3", Title);
    EXPECT_TRUE(plain.contains("-vn"));
    EXPECT_FALSE(plain.contains("-c:v"));
    EXPECT_EQ(ValuesOf(plain, "-i"), QStringList{"/v/film.mkv"});
}

TEST(ConverterToolsTest, AFileNameInAFilterGraphStaysOneValue)
{
    struct EscapeCase {
        QString Name;
        QString Escaped;
    };
    const std::vector<EscapeCase> cases = {
        {"/v/plain.srt", "/v/plain.srt"},
        {"/v/a:b.srt", "/v/a\\\\:b.srt"},
        {"/v/it's.srt", "/v/it\\\\\\'s.srt"},
        {"/v/a,b;c.srt", "/v/a\\,b\\;c.srt"},
        {"/v/[0]x.srt", "/v/\\[0\\]x.srt"},
        {"/v/back\\slash.srt", "/v/back\\\\\\\\slash.srt"},
        {"/v/ends in a blank ", "/v/ends\\\\\\ in\\\\\\ a\\\\\\ blank\\\\\\ "},
        {"/v/Grüße.srt", "/v/Grüße.srt"},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_EQ(FilterGraphValue(c.Name), c.Escaped);
    }
}

// Runs `argv` (the program first) to its end, its output and errors into the file `log`; the status
// waitpid gives, or -1 when it could not be started.
int RunTool(const QStringList& argv, const QString& log)
{
    std::vector<std::string> encoded;
    for (const QString& argument : argv)
        encoded.push_back(QFile::encodeName(argument).toStdString());
    std::vector<char*> pointers;
    for (std::string& argument : encoded)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const std::string logPath = QFile::encodeName(log).toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::string ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The real FFmpeg the build links next to the tests, in a folder whose name reads as a numbered
// series and a glob: the picture of a video's frame and of the page's own picture each land at the
// very path named.
TEST(ConverterToolsRun, FFmpegWritesEachPictureAtItsNameInAFolderNamedLikeASeries)
{
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString folder = top.path() + "/clips %d [1] *";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString ffmpeg = QStringLiteral(CLIPORA_BIN_DIR) + "ffmpeg";
    const QString log = top.path() + "/ffmpeg.log";
    const QString video = folder + "/clip %d.mp4";
    const QString page = folder + "/page %d*.jpg";
    ASSERT_EQ(RunTool({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=2",
                       "-pix_fmt", "yuv420p", video},
                      log),
              0)
        << ReadText(log);
    ASSERT_EQ(RunTool({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=1:duration=1",
                       "-frames:v", "1", "-update", "1", page},
                      log),
              0)
        << ReadText(log);

    struct Source {
        const char* Case;
        PictureSource Kind;
        QString Input;
        double AtSeconds;
        QString Picture;
    };
    const std::vector<Source> sources = {
        {"a video's frame", PictureSource::Video, video, 0.5, folder + "/clip %d.JPG"},
        {"the page's picture", PictureSource::Image, page, 0, folder + "/page %d*.JPG"},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.Case);
        const QStringList form = FfmpegPictureForm(QStringLiteral(CLIPORA_BIN_DIR), source.Input, source.Picture,
                                                   source.AtSeconds, 5, source.Kind);
        EXPECT_EQ(RunTool(form, log), 0) << ReadText(log);
        QFile picture(source.Picture);
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly)) << "no picture at the path named";
        EXPECT_TRUE(picture.read(3).startsWith("\xff\xd8\xff")) << "the picture is no JPEG";
    }
    // Nothing was written anywhere else.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"clip %d.JPG", "clip %d.mp4", "page %d*.JPG", "page %d*.jpg"}));
    EXPECT_EQ(QDir(top.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"clips %d [1] *", "ffmpeg.log"}));
}

}  // namespace
}  // namespace clipora
