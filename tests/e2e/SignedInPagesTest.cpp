// Pages that want to know who asks, end to end with Debian's yt-dlp: a page of the local site answers
// only a request that carries the signed-in user's cookie, and refuses Clipora's own fetch. With
// Firefox's cookies (a profile the test makes in a home folder of its own) or with a cookies file
// the page converts, and the user's file stays as it was; without them, yt-dlp's error gets the line
// that says what to do. The real site's own wording, which the local site cannot produce, comes from
// a fake yt-dlp. No cookie's value reaches the log, the settings or the record.
#include "support/LocalSiteFixture.h"
#include "support/MediaChecks.h"
#include "support/ToolRun.h"
#include "support/WebClips.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <atomic>
#include <optional>
#include <string>

namespace clipora {
namespace {

using test::ReceivedRequest;
using test::Response;
using test::ServerConnection;

const std::string SessionCookie = "session=letmein";
const QString CookieValue = "letmein";

class SignedInPagesTest : public test::LocalSiteFixture {
protected:
    SignedInPagesTest() : LocalSiteFixture(test::ToolFolder::Tools::Real, YtDlp::System)
    {
        // The members' page and its video answer only the session's cookie.
        SiteAnswer = [this](const ReceivedRequest& request, ServerConnection& c) {
            bool signedIn = false;
            for (const std::string& cookies : request.Values("Cookie"))
                signedIn = signedIn || cookies.find(SessionCookie) != std::string::npos;
            if (!signedIn) {
                c.Send(Response(403, "Forbidden", {"Content-Type: text/html"}, "<html>Sign in first</html>"));
                return;
            }
            ++SignedIn;
            if (request.Target == "/members/today")
                c.Send(Response(200, "OK", {"Content-Type: text/html; charset=utf-8"},
                                "<!DOCTYPE html>\n<html><head><title>For members</title></head>\n<body>\n"
                                "<video controls><source src=\"/members/clip.mp4\" type=\"video/mp4\"></video>\n"
                                "</body></html>\n"));
            else if (request.Target == "/members/clip.mp4")
                c.Send(Response(200, "OK", {"Content-Type: video/mp4"}, ClipBytes));
            else
                c.Send(Response(404, "Not Found", {}, ""));
        };
    }

    void SetUp() override
    {
        LocalSiteFixture::SetUp();
        if (IsSkipped())
            return;
        const QString clip = Site.filePath("clip.mp4");
        ASSERT_TRUE(test::MakeWebClip(clip, "320x180", 2));
        ClipBytes = test::ReadAll(clip).toStdString();
        // yt-dlp finds Firefox's profile below HOME; the test's own home holds the one it makes.
        OldHome = qgetenv("HOME");
        qputenv("HOME", Home.path().toLocal8Bit());
        // The site was read when the window was made; the cookies are read at each job.
        ChooseCookies("");
        Form->PageRadioButton->setChecked(true);
        Form->FolderEdit->setText(Output.path());
        Form->AudioCheckBox->setChecked(false);
    }

    void TearDown() override
    {
        LocalSiteFixture::TearDown();
        if (OldHome)
            qputenv("HOME", *OldHome);
    }

    QString Page() const { return SiteUrl("/members/today"); }

    // The options' choice of cookies, as the dialog saves it, with the site set to the local one.
    void ChooseCookies(const QString& stored)
    {
        Tools.WriteSettings(SiteSettings("[options]\ncookies=" + stored + "\n"));
    }

    // A Firefox profile as Firefox leaves it: profiles.ini naming the profile, and its cookies.sqlite
    // holding the site's session cookie.
    void MakeFirefoxProfile()
    {
        const QString firefox = Home.filePath(".mozilla/firefox");
        ASSERT_TRUE(QDir().mkpath(firefox + "/x1y2z3.default-release"));
        test::WriteTestFile(firefox + "/profiles.ini",
                            "[Profile0]\nName=default-release\nIsRelative=1\nPath=x1y2z3.default-release\nDefault=1\n\n"
                            "[General]\nStartWithLastProfile=1\nVersion=2\n");
        const QString database = firefox + "/x1y2z3.default-release/cookies.sqlite";
        ASSERT_TRUE(test::RunTool(
            "python3",
            {"-c",
             "import sqlite3, sys\n"
             "c = sqlite3.connect(sys.argv[1])\n"
             "c.execute('CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT \"\", "
             "name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, creationTime INTEGER, "
             "isSecure INTEGER, isHttpOnly INTEGER, inBrowserElement INTEGER DEFAULT 0, sameSite INTEGER DEFAULT 0, "
             "rawSameSite INTEGER DEFAULT 0, schemeMap INTEGER DEFAULT 0)')\n"
             "c.execute(\"INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, creationTime, isSecure, "
             "isHttpOnly) VALUES ('session', 'letmein', '127.0.0.1', '/', 4102444800, 0, 0, 0, 1)\")\n"
             "c.commit()\n",
             database}));
    }

    // yt-dlp next to the program, as a fake that fails the way the real site's answer makes yt-dlp fail.
    void FakeYtDlpFailing(const QString& errorLine)
    {
        test::MakeProgram(Tools.Path() + "yt-dlp", ("#!/bin/sh\necho '" + errorLine + "' >&2\nexit 1\n").toUtf8());
    }

    QStringList Convert()
    {
        Form->PageEdit->setText(Page());
        Form->ConvertButton->click();
        EXPECT_TRUE(WaitForJobEnd(120000));
        return Form->Log.Lines();
    }

    // No file Clipora keeps (its settings, its record of converted pages) nor its log holds the value.
    void ExpectNoCookieValueKept()
    {
        EXPECT_FALSE(Form->Log.Text().contains(CookieValue)) << Form->Log.Text().toStdString();
        for (const QString& folder : {Tools.Path(), DataHome.path()}) {
            QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = files.next();
                if (QFileInfo(file).isExecutable() || QFileInfo(file).isSymLink())
                    continue;
                EXPECT_FALSE(test::ReadAll(file).contains(CookieValue.toUtf8())) << file.toStdString();
            }
        }
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{}) << "the job's folder, and the copy in it, stayed";
    }

    int SignedInRequests() const { return SignedIn.load(); }

    QTemporaryDir Home;
    QTemporaryDir Site;
    // The test's HOME replaces this one for as long as the test runs.
    std::optional<QByteArray> OldHome;
    std::string ClipBytes;
    std::atomic<int> SignedIn{0};
};

TEST_F(SignedInPagesTest, WithTheCookiesOfFirefoxThePageConverts)
{
    MakeFirefoxProfile();
    ChooseCookies("firefox");
    const QStringList log = Convert();

    ASSERT_FALSE(log.isEmpty());
    ASSERT_TRUE(log.last().startsWith("Output video file: ")) << log.join(" | ").toStdString();
    EXPECT_TRUE(test::IsPspVideo(log.last().mid(QString("Output video file: ").size())));
    EXPECT_FALSE(log.contains("Can't read Youtube web page.")) << "the site's refusal ended the job";
    EXPECT_GE(SignedInRequests(), 2) << "yt-dlp did not present the cookie for the page and its video";
    ExpectNoCookieValueKept();
}

TEST_F(SignedInPagesTest, WithACookiesFileThePageConvertsAndTheUsersFileStaysAsItWas)
{
    const QString cookies = Home.filePath("exported cookies.txt");
    test::WriteTestFile(cookies, "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tsession\tletmein\n");
    ASSERT_TRUE(QFile::setPermissions(cookies, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray before = test::ReadAll(cookies);
    const QFileInfo beforeInfo(cookies);
    ChooseCookies(cookies);
    const QStringList log = Convert();

    ASSERT_FALSE(log.isEmpty());
    ASSERT_TRUE(log.last().startsWith("Output video file: ")) << log.join(" | ").toStdString();
    EXPECT_GE(SignedInRequests(), 2);
    // yt-dlp wrote its jar back into the copy it was given, never into the user's file.
    EXPECT_EQ(test::ReadAll(cookies), before);
    EXPECT_EQ(QFileInfo(cookies).lastModified(), beforeInfo.lastModified());
    ExpectNoCookieValueKept();
}

// The real site's refusal as yt-dlp words it: the advice says where to choose cookies, or, with a
// browser chosen already, that its cookies were not enough.
TEST_F(SignedInPagesTest, ASiteThatAsksWhoYouAreGetsTheAdviceThatFitsTheChoice)
{
    const QString refusal = "ERROR: [youtube] dQw4w9WgXcQ: Sign in to confirm you\u2019re not a bot. Use "
                            "--cookies-from-browser or --cookies for the authentication. See  "
                            "https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to "
                            "manually pass cookies. Also see  https://github.com/yt-dlp/yt-dlp/wiki/Extractors#exporting-"
                            "youtube-cookies  for tips on effectively exporting YouTube cookies";
    FakeYtDlpFailing(refusal);
    struct Case {
        QString Stored;
        QString Advice;
    };
    for (const Case& c : {Case{"", "The site asks who you are: under Options, choose the browser you are signed in with."},
                          Case{"firefox", "The site asks who you are: the cookies of Firefox were not enough; sign in "
                                          "to the site in Firefox and try again."}}) {
        SCOPED_TRACE(c.Stored.toStdString());
        ChooseCookies(c.Stored);
        const QStringList log = Convert();
        const qsizetype error = log.indexOf(LogLineOf(refusal));
        ASSERT_GE(error, 0) << log.join(" | ").toStdString();
        EXPECT_EQ(log.value(error + 1), c.Advice);
        EXPECT_EQ(log.value(error + 2), "Can't read Youtube video information.");
        EXPECT_TRUE(test::EntriesBelow(Output.path()).isEmpty());
    }
}

}  // namespace
}  // namespace clipora
