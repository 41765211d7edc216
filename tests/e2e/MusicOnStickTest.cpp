// MP3s onto a PSP's stick (a FAT image mounted in user space, as the other stick tests use), end to
// end with the real FFmpeg and Debian's yt-dlp: they land in the music folder the handheld's player
// reads, never in VIDEO, tagged as the player shows them; a playlist's entries form a group of their
// own there, with a playlist file in the list's order.
#include "app/Settings.h"
#include "media/M3uPlaylist.h"
#include "support/FatVolume.h"
#include "support/LocalSiteFixture.h"
#include "support/MediaChecks.h"
#include "support/ToolRun.h"
#include "support/WebClips.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace clipora {
namespace {

using test::FatVolume;
using test::ReceivedRequest;
using test::Response;
using test::ServerConnection;

class MusicOnStickTest : public test::LocalSiteFixture {
protected:
    MusicOnStickTest() : LocalSiteFixture(test::ToolFolder::Tools::Real, YtDlp::System)
    {
        // The site serves the files the test puts in its folder.
        SiteAnswer = [this](const ReceivedRequest& request, ServerConnection& c) {
            const QString path = Site.path() + QString::fromStdString(request.Target);
            if (request.Target.find("..") == std::string::npos && QFileInfo(path).isFile())
                c.Send(Response(200, "OK", {}, test::ReadAll(path).toStdString()));
            else
                c.Send(Response(404, "Not Found", {}, ""));
        };
    }

    void SetUp() override
    {
        const QString unavailable = FatVolume::Unavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
        LocalSiteFixture::SetUp();
        if (IsSkipped())
            return;
        // A stick as the handheld leaves it: a PSP folder, neither VIDEO nor MUSIC yet.
        Stick = std::make_unique<FatVolume>(QStringList{"PSP/GAME"});
        Form->FolderEdit->setText(Stick->Root());
        Form->AudioCheckBox->setChecked(true);
    }

    void TearDown() override
    {
        LocalSiteFixture::TearDown();
        Stick.reset();
    }

    QString Page(const QString& path) const { return SiteUrl("/" + path.toStdString()); }

    QStringList Convert()
    {
        Form->ConvertButton->click();
        EXPECT_TRUE(WaitForJobEnd(180000));
        EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
        return Form->Log.Lines();
    }

    QString Music() const { return Stick->Root() + "/PSP/MUSIC"; }

    QTemporaryDir Site;
    QTemporaryDir Inputs;
    std::unique_ptr<FatVolume> Stick;
};

TEST_F(MusicOnStickTest, AnMp3OfALocalFileLandsInTheMusicFolderWithItsTagsAndCover)
{
    ASSERT_TRUE(Stick->Mounted()) << Stick->Error.toStdString();
    // A song that names its artist, album and track and carries a cover of 640 x 480.
    const QString cover = Inputs.filePath("cover.png");
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x480", "-frames:v",
                                         "1", cover}));
    const QString song = Inputs.filePath("song.mp3");
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=2", "-i", cover,
                                         "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "png",
                                         "-disposition:v", "attached_pic", "-metadata", "artist=The Band", "-metadata",
                                         "album=Live at Home", "-metadata", "track=4", song}));
    Form->OpenRadioButton->setChecked(true);
    Form->OpenEdit->setText(song);
    const QStringList log = Convert();

    const QString output = Music() + "/song.mp3";
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "Output audio file: " + output) << log.join(" | ").toStdString();
    // The Output box still shows what the user chose.
    EXPECT_EQ(Form->FolderEdit->text(), Stick->Root());
    EXPECT_TRUE(test::MediaMeets(output, {test::Mp3Audio(), test::TitleIs("song"), test::TagIs("artist", "The Band"),
                                          test::TagIs("album", "Live at Home"), test::TagIs("track", "4"),
                                          test::Id3v23AndId3v1(), test::Mp3CoverIs(300, 225)}));
    EXPECT_FALSE(QFileInfo::exists(Stick->Root() + "/VIDEO")) << test::EntriesBelow(Stick->Root()).join(", ").toStdString();
}

TEST_F(MusicOnStickTest, APlaylistsEntriesFormAGroupWithAPlaylistFileInTheListsOrder)
{
    ASSERT_TRUE(Stick->Mounted()) << Stick->Error.toStdString();
    const QString clip = Site.filePath("clip.mp4");
    ASSERT_TRUE(test::MakeWebClip(clip, "320x180", 2));
    // A feed of three items, each enclosing a clip, listed in an order of its own.
    const std::vector<std::pair<QString, QString>> items = {{"Lecture two", "b.mp4"}, {"Lecture one", "a.mp4"},
                                                            {"Lecture three", "c.mp4"}};
    QString feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>A course</title>"
                   "<link>" + Page("") + "</link><description>Lectures</description>\n";
    for (const auto& [title, file] : items) {
        ASSERT_TRUE(QFile::copy(clip, Site.filePath(file)));
        feed += "<item><title>" + title + "</title><enclosure url=\"" + Page(file) + "\" type=\"video/mp4\" length=\"1\"/></item>\n";
    }
    test::WriteTestFile(Site.filePath("feed.xml"), (feed + "</channel></rss>\n").toUtf8());
    Form->PageRadioButton->setChecked(true);
    Form->PageEdit->setText(Page("feed.xml"));
    const QStringList log = Convert();

    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "Converted 3 of 3 files.") << log.join(" | ").toStdString();
    const QString group = Music() + "/A course";
    EXPECT_EQ(QDir(group).entryList(QDir::Files, QDir::Name),
              (QStringList{"A course.m3u", "Lecture one.mp3", "Lecture three.mp3", "Lecture two.mp3"}));
    EXPECT_EQ(M3uEntries(test::ReadAll(group + "/A course.m3u")),
              (QStringList{"Lecture two.mp3", "Lecture one.mp3", "Lecture three.mp3"}));
    for (int track = 1; track <= 3; ++track) {
        const QString title = items.at(track - 1).first;
        const QString output = group + "/" + title + ".mp3";
        EXPECT_TRUE(log.contains("Output audio file: " + output)) << log.join(" | ").toStdString();
        EXPECT_TRUE(test::MediaMeets(output, {test::Mp3Audio(), test::TitleIs(title), test::TagIs("album", "A course"),
                                              test::TagIs("track", QString::number(track)), test::Id3v23AndId3v1()}));
    }
    EXPECT_FALSE(QFileInfo::exists(Stick->Root() + "/VIDEO")) << test::EntriesBelow(Stick->Root()).join(", ").toStdString();
}

// FAT takes "VIDEO" and "video" for one folder, and so does the record of what was converted there:
// a feed converted into the stick's video folder, then again into it spelt in other letters, finds
// its entries converted.
TEST_F(MusicOnStickTest, AFeedIntoTheVideoFolderSpeltInOtherLettersIsFoundConverted)
{
    ASSERT_TRUE(Stick->Mounted()) << Stick->Error.toStdString();
    ASSERT_TRUE(QDir().mkpath(Stick->Root() + "/VIDEO"));
    const QString clip = Site.filePath("clip.mp4");
    ASSERT_TRUE(test::MakeWebClip(clip, "320x180", 2));
    QString feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Clips</title>"
                   "<link>" + Page("") + "</link><description>Clips</description>\n";
    for (const char* name : {"one", "two"}) {
        ASSERT_TRUE(QFile::copy(clip, Site.filePath(QStringLiteral("%1.mp4").arg(name))));
        feed += QStringLiteral("<item><title>Clip %1</title><enclosure url=\"%2\" type=\"video/mp4\" length=\"1\"/></item>\n")
                    .arg(name, Page(QStringLiteral("%1.mp4").arg(name)));
    }
    test::WriteTestFile(Site.filePath("feed.xml"), (feed + "</channel></rss>\n").toUtf8());
    Form->AudioCheckBox->setChecked(false);
    Form->PageRadioButton->setChecked(true);
    Form->PageEdit->setText(Page("feed.xml"));
    Form->FolderEdit->setText(Stick->Root() + "/VIDEO");
    QStringList log = Convert();
    ASSERT_FALSE(log.isEmpty());
    ASSERT_EQ(log.last(), "Converted 2 of 2 files.") << log.join(" | ").toStdString();
    const QStringList made = QDir(Stick->Root() + "/VIDEO").entryList(QDir::Files, QDir::Name);

    Form->FolderEdit->setText(Stick->Root() + "/video");
    log = Convert();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.filter("Already converted: "), (QStringList{"Already converted: Clip one", "Already converted: Clip two"}))
        << log.join(" | ").toStdString();
    EXPECT_EQ(log.last(), "Converted 2 of 2 files.");
    EXPECT_EQ(QDir(Stick->Root() + "/VIDEO").entryList(QDir::Files, QDir::Name), made) << "converted again beside itself";
}

}  // namespace
}  // namespace clipora
