// yt-dlp as the watch-page job uses it: where it is found, the command's properties that matter,
// and what is read back from its two streams, however they arrive.
#include "ytdlp/YtDlp.h"

#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace clipora {
namespace {

TEST(YtDlpTest, TheOneNextToTheProgramComesFirstThenTheSearchPathInOrder)
{
    QTemporaryDir root;
    for (const char* folder : {"app", "first", "second", "empty", "notexec"})
        ASSERT_TRUE(QDir(root.path()).mkdir(folder));
    const QString app = root.path() + "/app/";
    const QString first = root.path() + "/first";
    const QString second = root.path() + "/second";
    test::MakeProgram(second + "/yt-dlp");
    test::WriteTestFile(root.path() + "/notexec/yt-dlp", "#!/bin/sh\n");
    const QString path = root.path() + "/empty:relative/folder:" + root.path() + "/notexec:" + first + ":" + second;

    EXPECT_EQ(FindYtDlp(app, QString(), path), second + "/yt-dlp");
    test::MakeProgram(first + "/yt-dlp");
    EXPECT_EQ(FindYtDlp(app, QString(), path), first + "/yt-dlp");
    test::MakeProgram(app + "yt-dlp");
    EXPECT_EQ(FindYtDlp(app, QString(), path), app + "yt-dlp");
    EXPECT_EQ(FindYtDlp(root.path() + "/empty/", QString(), ""), "");
    EXPECT_EQ(FindYtDlp(root.path() + "/empty/", QString(), "::"), "");
}

TEST(YtDlpTest, ThePageComesLastAfterTheEndOfOptionsAndTheFilesStayInTheFolder)
{
    struct Case {
        QString Folder;
        QString Page;
        QString Template;
    };
    const std::vector<Case> cases = {
        {"/tmp/clipora-Ab12Cd/", "https://www.youtube.com/watch?v=x", "/tmp/clipora-Ab12Cd/download.%(ext)s"},
        {"/tmp/100%(id)s/clipora-x/", "--exec=rm -rf ~", "/tmp/100%%(id)s/clipora-x/download.%(ext)s"},
    };
    for (const Case& c : cases) {
        const QStringList argv = YtDlpCommand("/usr/bin/yt-dlp", "/app/", c.Folder, c.Page);
        EXPECT_EQ(argv.first(), "/usr/bin/yt-dlp");
        EXPECT_EQ(argv.last(), c.Page);
        EXPECT_EQ(argv.at(argv.size() - 2), "--");
        EXPECT_EQ(argv.count(c.Page), 1);
        ASSERT_TRUE(argv.contains("-o"));
        EXPECT_EQ(argv.at(argv.indexOf("-o") + 1), c.Template);
        EXPECT_EQ(argv.at(argv.indexOf("--ffmpeg-location") + 1), "/app/");
        EXPECT_TRUE(argv.contains("--ignore-config"));
    }
}

// yt-dlp merges a page's picture and sound, and mends some downloads, with the program's FFmpeg:
// each of those runs opens what was downloaded only by the readers named.
TEST(YtDlpTest, YtDlpsOwnRunsOfFfmpegOpenWhatItDownloadedOnlyByTheReadersNamed)
{
    YtDlpExtras extras;
    extras.DownloadFormats = "mov,matroska,mpegts";
    const QStringList argv = YtDlpCommand("/usr/bin/yt-dlp", "/app/", "/tmp/clipora-1/", "https://site/watch", {}, false,
                                          extras);
    QStringList given;
    for (qsizetype at = 0; at + 1 < argv.size(); ++at) {
        if (argv.at(at) == "--postprocessor-args")
            given << argv.at(at + 1);
    }
    QStringList expected;
    for (const QString& step : YtDlpFfmpegSteps())
        expected << step + "+ffmpeg_i:-format_whitelist mov,matroska,mpegts";
    EXPECT_EQ(given, expected);
    EXPECT_TRUE(YtDlpFfmpegSteps().contains("Merger"));
    EXPECT_LT(argv.indexOf("--postprocessor-args"), argv.indexOf("--"));
    EXPECT_FALSE(YtDlpCommand("/usr/bin/yt-dlp", "/app/", "/tmp/clipora-1/", "https://site/watch").contains(
        "--postprocessor-args"));
}

TEST(YtDlpTest, ThePagesSoundInTheChosenLanguageFirstAndItsSubtitlesWhenAsked)
{
    const auto option = [](const QStringList& argv, const QString& name) {
        const qsizetype at = argv.indexOf(name);
        return at >= 0 && at + 1 < argv.size() ? argv.at(at + 1) : QString();
    };
    const QStringList plain = YtDlpCommand("/y/yt-dlp", "/app/", "/tmp/j/", "https://p/");
    EXPECT_EQ(option(plain, "-f"), "b[height<=?480]/bv*+ba/b");
    EXPECT_FALSE(plain.contains("--write-subs"));

    YtDlpExtras languages;
    languages.Sound = "ja";
    languages.Subtitles = "fr";
    const QStringList asked = YtDlpCommand("/y/yt-dlp", "/app/", "/tmp/j/", "https://p/", "", false, languages);
    // Sites name a language by either code, and with a region; failing all of them, the page's own.
    EXPECT_EQ(option(asked, "-f"),
              "b[height<=?480][language=ja]/b[height<=?480][language^=ja-]/b[height<=?480][language=jpn]/"
              "b[height<=?480][language^=jpn-]/bv*+ba[language=ja]/bv*+ba[language^=ja-]/bv*+ba[language=jpn]/"
              "bv*+ba[language^=jpn-]/b[height<=?480]/bv*+ba/b");
    EXPECT_TRUE(asked.contains("--write-subs"));
    EXPECT_FALSE(asked.contains("--write-thumbnail"));
    YtDlpExtras picture;
    picture.Thumbnail = true;
    EXPECT_TRUE(YtDlpCommand("/y/yt-dlp", "/app/", "/tmp/j/", "https://p/", "", false, picture).contains("--write-thumbnail"));
    EXPECT_EQ(option(asked, "--sub-langs"), "fr,fr-.*,fre,fre-.*,fra,fra-.*");
    EXPECT_EQ(asked.last(), "https://p/");

    // Whatever reaches the options, only a language's codes reach the selector.
    languages.Sound = "en]/b[filesize>0";
    languages.Subtitles = "";
    const QStringList odd = YtDlpCommand("/y/yt-dlp", "/app/", "/tmp/j/", "https://p/", "", false, languages);
    EXPECT_EQ(option(odd, "-f"), option(plain, "-f"));
    EXPECT_FALSE(odd.contains("--write-subs"));
}

TEST(YtDlpTest, AJavaScriptRuntimeIsNamedOnlyToAYtDlpThatKnowsTheOption)
{
    const QStringList plain = YtDlpCommand("/y/yt-dlp", "/app/", "/tmp/j/", "https://p/");
    EXPECT_FALSE(plain.contains("--js-runtimes"));
    EXPECT_EQ(YtDlpCommand("/y/yt-dlp", "/app/", "/tmp/j/", "https://p/", "/own/deno", false), plain);
    EXPECT_EQ(YtDlpCommand("/y/yt-dlp", "/app/", "/tmp/j/", "https://p/", "", true), plain);

    const QStringList withDeno = YtDlpCommand("/y/yt-dlp", "/app/", "/tmp/j/", "https://p/", "/own dir/deno", true);
    ASSERT_EQ(withDeno.size(), plain.size() + 2);
    const qsizetype at = withDeno.indexOf("--js-runtimes");
    ASSERT_GE(at, 0);
    EXPECT_EQ(withDeno.at(at + 1), "deno:/own dir/deno");
    // Still an option, before the end of options and the page.
    EXPECT_LT(at, withDeno.indexOf("--"));
    EXPECT_EQ(withDeno.last(), "https://p/");
    QStringList without = withDeno;
    without.remove(at, 2);
    EXPECT_EQ(without, plain);
}

TEST(YtDlpTest, ProgressTitleAndFileAreReadFromThePrintedFieldsHoweverTheBytesArrive)
{
    const QByteArray stdoutText =
        "[clipora-title] \"\\u00dcber \\\"clip\\\" / test\\nnext line\"\n"
        "[download] some message of its own\n"
        "[clipora-progress] 1024 328169\r"
        "[clipora-progress] 2048 NA\n"
        "[clipora-progress] NA NA\n"
        "[clipora-progress] 328169 328169\n"
        "[clipora-file] \"/tmp/clipora-x/download.mp4\"\n"
        "[clipora-file] not json\n"
        "[clipora-language] \"ja\"\n"
        "[clipora-language] NA\n";
    // Whole, byte by byte, and in pieces that cut lines anywhere.
    for (const int piece : {1, 7, 4096}) {
        SCOPED_TRACE(piece);
        YtDlpOutput output;
        std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> seen;
        output.Progress = [&](std::int64_t received, std::optional<std::int64_t> total) { seen.push_back({received, total}); };
        for (qsizetype at = 0; at < stdoutText.size(); at += piece)
            output.FeedStdout(stdoutText.mid(at, piece));
        output.Finish();
        EXPECT_EQ(output.Title(), QString::fromUtf8("\xC3\x9C" "ber \"clip\" / test\nnext line"));
        EXPECT_EQ(output.FilePath(), "/tmp/clipora-x/download.mp4");
        EXPECT_EQ(output.Language(), "ja");
        const std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> expected = {
            {1024, 328169}, {2048, std::nullopt}, {328169, 328169}};
        EXPECT_EQ(seen, expected);
    }
}

// The lines as yt-dlp 2023.03.04 printed them for an RSS feed of three enclosures, with a
// video's own entry line and lines that are no entries among them.
TEST(YtDlpTest, APlaylistIsReadFromItsListedEntriesAndItsOwnLine)
{
    const QByteArray stdoutText =
        "[clipora-entry] {\"_type\": \"url_transparent\", \"url\": \"http://127.0.0.1:8765/clip1.mp4#__youtubedl_smuggle="
        "%7B%22force_videoid%22%3A+%22a1%22%7D\", \"title\": \"Lecture one: Intro\"}\n"
        "[clipora-entry] {\"_type\": \"url\", \"url\": \"https://site.example/watch?v=b2\", \"id\": \"b2\"}\n"
        "[clipora-entry] {\"_type\": \"url\", \"url\": \"https://site.example/v/7\", \"id\": 7, \"title\": \"Seven\"}\n"
        "[clipora-entry] {\"url\": \"http://127.0.0.1:8765/clip1.mp4\", \"id\": \"a1\", \"title\": \"clip1\"}\n"
        "[clipora-entry] {\"_type\": \"url\", \"title\": \"no address\"}\n"
        "[clipora-entry] not json\n"
        "[clipora-playlist] {\"title\": \"My \\\"Course\\\" Feed\", \"playlist_count\": 480}\n";
    for (const int piece : {1, 4096}) {
        SCOPED_TRACE(piece);
        YtDlpOutput output;
        for (qsizetype at = 0; at < stdoutText.size(); at += piece)
            output.FeedStdout(stdoutText.mid(at, piece));
        output.Finish();
        ASSERT_TRUE(output.Listing());
        const PlaylistListing& listing = *output.Listing();
        EXPECT_EQ(listing.Title, "My \"Course\" Feed");
        EXPECT_EQ(listing.Count, 480);
        ASSERT_EQ(listing.Entries.size(), 3u);
        EXPECT_EQ(listing.Entries[0].Address,
                  "http://127.0.0.1:8765/clip1.mp4#__youtubedl_smuggle=%7B%22force_videoid%22%3A+%22a1%22%7D");
        EXPECT_EQ(listing.Entries[0].Id, "");
        EXPECT_EQ(listing.Entries[0].Title, "Lecture one: Intro");
        EXPECT_EQ(listing.Entries[1].Id, "b2");
        EXPECT_EQ(listing.Entries[1].Title, "");
        EXPECT_EQ(listing.Entries[2].Id, "7");
    }

    // A single video prints its entry line as a video, and no playlist.
    YtDlpOutput video;
    video.FeedStdout("[clipora-entry] {\"url\": \"http://h/clip1.mp4\", \"id\": \"a1\", \"title\": \"clip1\"}\n");
    video.Finish();
    EXPECT_FALSE(video.Listing());
}

TEST(YtDlpTest, APlaylistIsListedUpToOneEntryBeyondTheLimit)
{
    const QStringList unlimited = YtDlpCommand("/usr/bin/yt-dlp", "/app/", "/tmp/x/", "https://h/feed");
    EXPECT_TRUE(unlimited.contains("--flat-playlist"));
    EXPECT_FALSE(unlimited.contains("--playlist-items"));
    YtDlpExtras extras;
    extras.ListLimit = 100;
    const QStringList limited = YtDlpCommand("/usr/bin/yt-dlp", "/app/", "/tmp/x/", "https://h/feed", {}, false, extras);
    ASSERT_TRUE(limited.contains("--playlist-items"));
    EXPECT_EQ(limited.at(limited.indexOf("--playlist-items") + 1), "1:101");
    EXPECT_EQ(limited.last(), "https://h/feed");
}

TEST(YtDlpTest, TheLargestLimitIsPassedOnWithoutOverflowing)
{
    YtDlpExtras extras;
    extras.ListLimit = std::numeric_limits<int>::max();
    const QStringList argv = YtDlpCommand("/usr/bin/yt-dlp", "/app/", "/tmp/x/", "https://h/feed", {}, false, extras);
    ASSERT_TRUE(argv.contains("--playlist-items"));
    EXPECT_EQ(argv.at(argv.indexOf("--playlist-items") + 1), "1:2147483648");
}

TEST(YtDlpTest, TheCookiesChosenAreOptionsBeforeTheEndOfOptionsAndNothingElseIs)
{
    struct Case {
        const char* What;
        CookieSource Cookies;
        QStringList Options;   // what the command holds beyond the one without cookies
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"a browser", BrowserCookies("firefox"), {"--cookies-from-browser", "firefox"}},
        {"another browser", BrowserCookies("vivaldi"), {"--cookies-from-browser", "vivaldi"}},
        {"a file", FileCookies("/tmp/clipora-x/cookies.txt"), {"--cookies", "/tmp/clipora-x/cookies.txt"}},
        {"a file with blanks and a dash", FileCookies("/tmp/a b/-c.txt"), {"--cookies", "/tmp/a b/-c.txt"}},
        // Whatever reaches the extras, only what a setting can hold reaches yt-dlp.
        {"a browser of another system", BrowserCookies("safari"), {}},
        {"a browser with a profile", BrowserCookies("firefox:default"), {}},
        {"an option for a browser", BrowserCookies("--exec=rm"), {}},
        {"an empty browser", BrowserCookies(""), {}},
        {"a relative file", FileCookies("cookies.txt"), {}},
        {"an option for a file", FileCookies("--exec=rm"), {}},
        {"an empty file", FileCookies(""), {}},
    };
    const QString page = "https://www.youtube.com/watch?v=x";
    const QStringList plain = YtDlpCommand("/y/yt-dlp", "/app/", "/tmp/j/", page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        YtDlpExtras extras;
        extras.Cookies = c.Cookies;
        const QStringList argv = YtDlpCommand("/y/yt-dlp", "/app/", "/tmp/j/", page, "", false, extras);
        ASSERT_EQ(argv.size(), plain.size() + c.Options.size());
        EXPECT_EQ(argv.mid(argv.size() - 2), (QStringList{"--", page}));
        if (c.Options.isEmpty()) {
            EXPECT_EQ(argv, plain);
            continue;
        }
        const qsizetype at = argv.indexOf(c.Options.first());
        ASSERT_GE(at, 0);
        EXPECT_EQ(argv.mid(at, c.Options.size()), c.Options);
        QStringList without = argv;
        without.remove(at, c.Options.size());
        EXPECT_EQ(without, plain);
    }
}

TEST(YtDlpTest, TheArtistIsThePagesArtistElseItsUploaderElseItsChannel)
{
    const QStringList argv = YtDlpCommand("/y/yt-dlp", "/app/", "/tmp/j/", "https://p/");
    EXPECT_TRUE(argv.contains("before_dl:[clipora-artist] %(.{artist,uploader,channel})j"));
    struct Case {
        const char* What;
        QByteArray Line;   // as yt-dlp 2023.03.04 prints the object of the fields a page has
        QString Artist;
    };
    const std::vector<Case> cases = {
        {"all three", R"([clipora-artist] {"artist": "Art", "uploader": "Up", "channel": "Ch"})", "Art"},
        {"an uploader", R"([clipora-artist] {"uploader": "Up \"Loader\" \u00e9"})", QString::fromUtf8("Up \"Loader\" é")},
        {"a channel", R"([clipora-artist] {"channel": "Ch"})", "Ch"},
        {"an empty uploader", R"([clipora-artist] {"uploader": "", "channel": "Ch"})", "Ch"},
        {"a blank artist", R"([clipora-artist] {"artist": "  ", "uploader": " Up "})", "Up"},
        {"a channel called NA", R"([clipora-artist] {"uploader": "NA"})", "NA"},
        {"none", R"([clipora-artist] {})", ""},
        {"null", R"([clipora-artist] {"artist": null, "uploader": null})", ""},
        {"not a name", R"([clipora-artist] {"uploader": 7})", ""},
        {"not an object", R"([clipora-artist] "Up")", ""},
        {"garbage", "[clipora-artist] NA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        YtDlpOutput output;
        output.FeedStdout("[clipora-title] \"T\"\n" + c.Line + "\n");
        output.Finish();
        EXPECT_EQ(output.Artist(), c.Artist);
        EXPECT_EQ(output.Title(), "T");
    }
}

TEST(YtDlpTest, APageWithoutASoundLanguageGivesNone)
{
    // What yt-dlp prints for the missing field: its "NA", as a JSON string.
    for (const QByteArray& line : {QByteArray(R"([clipora-language] "NA")"), QByteArray("[clipora-language] NA"),
                                   QByteArray("[clipora-language] null")}) {
        YtDlpOutput output;
        output.FeedStdout("[clipora-language] \"ja\"\n" + line + "\n");
        output.Finish();
        EXPECT_EQ(output.Language(), line.contains("NA\"") ? "" : "ja") << line.toStdString();
    }
}

TEST(YtDlpTest, AnEntryIsNamedAfterItsListedTitleWhenItsPageGivesOnlyAMadeUpOne)
{
    struct Case {
        QString PageTitle;
        ListedEntry Entry;
        QString Expected;
    };
    const QString smuggled = "http://h/media/ep%201.mp4#__youtubedl_smuggle=%7B%7D";
    const std::vector<Case> cases = {
        {"clip1", {"http://h/clip1.mp4", "", "Lecture one"}, "Lecture one"},
        {"ep 1", {smuggled, "", "Episode one"}, "Episode one"},
        {"a1", {"http://h/watch?v=a1", "a1", "Listed"}, "Listed"},
        {"", {"http://h/watch?v=a1", "a1", "Listed"}, "Listed"},
        {"The page's own title", {"http://h/clip1.mp4", "", "Listed"}, "The page's own title"},
        {"clip1", {"http://h/clip1.mp4", "", ""}, "clip1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntryTitle(c.PageTitle, c.Entry), c.Expected) << c.Entry.Address.toStdString();
}

TEST(YtDlpTest, TheLastErrorLineIsTheOneTheUserSees)
{
    struct Case {
        const char* What;
        QByteArray Stderr;
        QString Expected;
    };
    const std::vector<Case> cases = {
        {"an error after a warning", "WARNING: [generic] Falling back\nERROR: Unsupported URL: http://x/\n",
         "ERROR: Unsupported URL: http://x/"},
        {"a warning after the error", "ERROR: [generic] HTTP Error 404\nWARNING: later\n", "ERROR: [generic] HTTP Error 404"},
        {"no error line: the last line", "WARNING: one\nsomething else\n\n", "something else"},
        {"the last line without a line break", "ERROR: cut short", "ERROR: cut short"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        YtDlpOutput output;
        output.FeedStderr(c.Stderr);
        output.Finish();
        EXPECT_EQ(output.LastError(), c.Expected);
    }
}

TEST(YtDlpTest, ALineForTheLogHasNoControlCharactersAndAtMost300Characters)
{
    EXPECT_EQ(LogLineOf(QString("ERROR: a\tb\x1b[31mred\x1b[0m\x7f\u0085end")), "ERROR: ab[31mred[0mend");
    EXPECT_EQ(LogLineOf(QString(1000, 'e')), QString(300, 'e'));
    EXPECT_EQ(LogLineOf(QString::fromUtf8("ERROR: Ünïcode stays")), QString::fromUtf8("ERROR: Ünïcode stays"));
}

// A title the site chose reaches the log as yt-dlp's lines do: no new line, and nothing that turns
// the direction of the rest of the line.
TEST(YtDlpTest, ATitleForTheLogStaysOneLineReadInItsOwnDirection)
{
    struct Case {
        const char* What;
        QString Title;
        QString Logged;
    };
    const QString rocket = QString::fromUtf8("\xF0\x9F\x9A\x80");   // one character, two UTF-16 units
    const std::vector<Case> cases = {
        {"line and paragraph separators", QString::fromUtf8("one\u2028two\u2029three\r\nfour"), "onetwothreefour"},
        {"direction overrides and isolates",
         QString::fromUtf8("clip\u202Egnp.exe\u202C \u2066x\u2069 \u200Fy\u200E \u061Cz"), "clipgnp.exe x y z"},
        {"Arabic and Hebrew letters stay", QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627 \u05E9\u05DC\u05D5\u05DD"),
         QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627 \u05E9\u05DC\u05D5\u05DD")},
        {"cut between characters", QString(299, 'a') + rocket + "b", QString(299, 'a')},
        {"a whole character at the limit", QString(298, 'a') + rocket + "b", QString(298, 'a') + rocket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(LogLineOf(c.Title), c.Logged);
    }
}

TEST(YtDlpTest, ALineForTheLogNeverHoldsACookiesValue)
{
    struct Case {
        const char* What;
        QString Line;
        QString Logged;
    };
    const std::vector<Case> cases = {
        // yt-dlp's warning for a line of a cookies file it cannot read quotes the line (Python's repr).
        {"an entry yt-dlp skips",
         R"(WARNING: skipping cookie file entry due to invalid length 6: '.youtube.com\tTRUE\t/\tTRUE\tSID\tsecret1\n')",
         "WARNING: skipping cookie file entry due to invalid length 6"},
        {"an entry with a bad expiry",
         R"(WARNING: skipping cookie file entry due to invalid expires at -1: '.youtube.com\tTRUE\t/\tTRUE\t-1\tYSC\tsecret2\n')",
         "WARNING: skipping cookie file entry due to invalid expires at -1"},
        {"an entry quoted in double quotes",
         R"(WARNING: skipping cookie file entry due to invalid length 3: "a.b\tFALSE\tit's secret3")",
         "WARNING: skipping cookie file entry due to invalid length 3"},
        // Python's own error quotes the file's name and the line.
        {"Python's error", R"(ERROR: invalid Netscape format cookies file '/tmp/clipora-x/c.txt': 'x.org\tTRUE\t/\tsecret4')",
         "ERROR: invalid Netscape format cookies file"},
        // A line of the file as it is, tabs and all.
        {"a bare entry", "  .site.example\tTRUE\t/\tFALSE\t0\tsession\tsecret5", ""},
        {"an entry after words", "ERROR: bad line: .site.example\tFALSE\t/\tFALSE\t0\tsession\tsecret6",
         "ERROR: bad line:"},
        {"a quoted entry elsewhere", R"(ERROR: oops '.a.b\tTRUE\t/\tTRUE\t0\tn\tsecret7')", "ERROR: oops"},
        {"a debugging header", "[debug] Cookie: SID=secret8; PREF=f6", "[debug] Cookie:"},
        {"a header of any case", "Set-Cookie: a=secret9", "Set-Cookie:"},
        // Lines about cookies that quote none stay whole.
        {"the sign-in",
         "ERROR: [youtube] abc: Sign in to confirm you\u2019re not a bot. Use --cookies-from-browser or --cookies for the "
         "authentication.",
         "ERROR: [youtube] abc: Sign in to confirm you\u2019re not a bot. Use --cookies-from-browser or --cookies for the "
         "authentication."},
        {"a browser without a profile", R"(ERROR: could not find chrome cookies database in "/root/.config/google-chrome")",
         R"(ERROR: could not find chrome cookies database in "/root/.config/google-chrome")"},
        {"JSON for a cookies file", "ERROR: Cookies file must be Netscape formatted, not JSON. See  https://x/",
         "ERROR: Cookies file must be Netscape formatted, not JSON. See  https://x/"},
        {"TRUE in words", "ERROR: TRUE or FALSE", "ERROR: TRUE or FALSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString logged = LogLineOf(c.Line);
        EXPECT_EQ(logged, c.Logged);
        EXPECT_FALSE(logged.contains("secret"));
    }
}

TEST(YtDlpTest, EndlessLinesAndGarbageKeepMemoryBoundedAndBreakNothing)
{
    YtDlpOutput output;
    int progress = 0;
    output.Progress = [&](std::int64_t, std::optional<std::int64_t>) { ++progress; };
    const QByteArray block(1 << 20, 'g');
    for (int i = 0; i < 64; ++i) {
        output.FeedStdout(block);
        output.FeedStderr(block);
    }
    const char garbage[] = "\x00\xff\xfe[clipora-progress] 5 6\n";
    output.FeedStdout(QByteArray(garbage, sizeof garbage - 1));
    output.FeedStdout("[clipora-progress] 7 8\n");
    output.Finish();
    EXPECT_EQ(progress, 1);
    EXPECT_EQ(output.Title(), "");
    EXPECT_EQ(output.FilePath(), "");
    EXPECT_LE(output.LastError().size(), 64 * 1024);
}

}  // namespace
}  // namespace clipora
