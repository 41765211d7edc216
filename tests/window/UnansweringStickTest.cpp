// A PSP's stick whose file system has stopped answering (its FUSE process stopped, as a card reader
// that hangs leaves it), in the real window with fake tools: a job into another folder never asks
// it and converts; a Convert click on it gives the window back at once and the job ends with the
// line that says why; the Select dialog leaves it out and a folder dropped from it is taken as
// dropped; a cookies file on it costs the cookies and the download goes on. Each test stops the
// stick only once it is mounted, and lets it go on before it is unmounted.
#include "support/FatVolume.h"
#include "support/FormFixture.h"
#include "support/LocalHttpServer.h"
#include "support/StallWatchdog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <optional>
#include <vector>

namespace clipora {
namespace {

using test::FatVolume;
using test::FormFixture;
using test::StallWatchdog;
using A = FormTestAccess;

class UnansweringStickTest : public FormFixture {
protected:
    void SetUp() override
    {
        const QString unavailable = FatVolume::Unavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
        // Made before the job's temporary folder is set, so that it holds the job's files alone.
        Stick = std::make_unique<FatVolume>(QStringList{"PSP/GAME", "VIDEO"});
        ASSERT_TRUE(Stick->Mounted()) << Stick->Error.toStdString();
        VolumeTimeLimit = std::chrono::milliseconds{500};
        FormFixture::SetUp();
        TmpDir.emplace(Temp.path());
        Tools.SetPlan("clipora-probe", "exit 2\n");
        Tools.SetPlan("ffmpeg", "output 100\n");
    }

    void TearDown() override
    {
        if (Stick)
            Stick->Resume();
        FormFixture::TearDown();
        TmpDir.reset();
        Stick.reset();
    }

    // Stops the stick's file system, and says whether it stopped.
    bool StallStick()
    {
        Stick->Stall();
        return Stick->Error.isEmpty();
    }

    // Whether the stick still does not answer: a question to it now is given up.
    bool StickStillStalled()
    {
        bool answered = false;
        bool stalled = false;
        const QString root = Stick->Root();
        VolumeTicket question = Volume->Ask<bool>(
            root, VolumeTimeLimit, [root] { return QFileInfo(root).isDir(); },
            [&](const VolumeAnswer<bool>& answer) {
                answered = true;
                stalled = answer.Stalled();
            });
        return test::RunUntil([&] { return answered; }) && stalled;
    }

    QTemporaryDir Inputs;
    QTemporaryDir Temp;
    std::unique_ptr<FatVolume> Stick;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
};

TEST_F(UnansweringStickTest, AStickThatDoesNotAnswerHoldsUpNoJobIntoAnotherFolder)
{
    ASSERT_TRUE(StallStick()) << Stick->Error.toStdString();
    const StallWatchdog watchdog(*Stick);
    struct Case {
        const char* What;
        bool Mp3;
        QString Output;
    };
    const std::vector<Case> cases = {{"a PSP video", false, "Output video file: " + OutFolder() + "clip.mp4"},
                                     {"an MP3", true, "Output audio file: " + OutFolder() + "clip.mp3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ClickConvert(test::WriteTestFile(Inputs.filePath("clip.avi")), c.Mp3);
        ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning(); })) << Form->Log.Text().toStdString();
        EXPECT_EQ(Form->Log.Last(), c.Output) << Form->Log.Text().toStdString();
        EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
    }
    EXPECT_FALSE(watchdog.Fired()) << "a job waited for the stick";
    // The stick was stalled all along.
    EXPECT_TRUE(StickStillStalled());
}

TEST_F(UnansweringStickTest, AConvertClickOnAStickThatDoesNotAnswerGivesTheWindowBackAtOnce)
{
    // Written while the stick answers.
    const QString onStick = test::WriteTestFile(Stick->Root() + "/clip.avi");
    const QString local = test::WriteTestFile(Inputs.filePath("clip.avi"));
    const QStringList before = test::EntriesBelow(Stick->Root());
    ASSERT_TRUE(StallStick()) << Stick->Error.toStdString();
    const StallWatchdog watchdog(*Stick);
    struct Case {
        const char* What;
        QString Input;
        QString Folder;
    };
    const std::vector<Case> cases = {{"the stick is the output folder", local, Stick->Root()},
                                     {"the file to convert is on the stick", onStick, Output.path()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Form->Log.Append("line of the last job");
        Form->OpenRadioButton->setChecked(true);
        Form->OpenEdit->setText(c.Input);
        Form->FolderEdit->setText(c.Folder);
        Form->ConvertButton->click();
        // The click has returned while the stick still hangs; the window waits beside it.
        EXPECT_FALSE(watchdog.Fired()) << "the click waited for the stick";
        EXPECT_TRUE(Form->JobRunning());
        EXPECT_FALSE(Form->FolderEdit->isEnabled());
        EXPECT_EQ(Form->ConvertButton->text(), "&Stop");

        ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning(); })) << Form->Log.Text().toStdString();
        EXPECT_EQ(Form->Log.Lines(), QStringList{VolumeStalledLine});
        EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
        EXPECT_TRUE(Form->FolderEdit->isEnabled());
        EXPECT_EQ(Form->ConvertButton->text(), "&Convert");
    }
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_TRUE(StickStillStalled());
    Stick->Resume();
    ASSERT_TRUE(SettleVolumes());
    EXPECT_EQ(test::EntriesBelow(Stick->Root()), before) << "a job that never began wrote on the stick";
    EXPECT_EQ(test::EntriesBelow(Output.path()), QStringList{});
}

TEST_F(UnansweringStickTest, AClickStoppedWhileTheStickIsAskedEndsAsAStoppedJob)
{
    const QStringList before = test::EntriesBelow(Stick->Root());
    ASSERT_TRUE(StallStick()) << Stick->Error.toStdString();
    const StallWatchdog watchdog(*Stick);
    Form->Log.Append("line of the last job");
    Form->OpenRadioButton->setChecked(true);
    Form->OpenEdit->setText(test::WriteTestFile(Inputs.filePath("clip.avi")));
    Form->FolderEdit->setText(Stick->Root());
    Form->ConvertButton->click();
    ASSERT_TRUE(Form->JobRunning());
    Form->ConvertButton->click();
    EXPECT_FALSE(Form->JobRunning());
    EXPECT_EQ(Form->Log.Lines(), (QStringList{"Stopped.", ""}));
    EXPECT_TRUE(Form->FolderEdit->isEnabled());
    EXPECT_EQ(Form->ConvertButton->text(), "&Convert");
    // The question given up says nothing when its limit passes.
    ASSERT_TRUE(test::RunTicks(Heartbeat, 2 * static_cast<int>(VolumeTimeLimit.count() / Heartbeat.interval())));
    EXPECT_EQ(Form->Log.Lines(), (QStringList{"Stopped.", ""}));
    EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
    EXPECT_FALSE(watchdog.Fired());
    Stick->Resume();
    ASSERT_TRUE(SettleVolumes());
    EXPECT_EQ(test::EntriesBelow(Stick->Root()), before);
}

TEST_F(UnansweringStickTest, TheSelectDialogLeavesOutAStickThatDoesNotAnswerAndOffersTheOthers)
{
    FatVolume answering({"PSP", "VIDEO"});
    ASSERT_TRUE(answering.Mounted()) << answering.Error.toStdString();
    ASSERT_TRUE(StallStick()) << Stick->Error.toStdString();
    const StallWatchdog watchdog(*Stick);
    struct Case {
        const char* What;
        QString Typed;
        QString Selected;
    };
    const std::vector<Case> cases = {{"a folder that answers is selected", Output.path(), Output.path()},
                                     {"a folder on the stalled stick is not", Stick->Root() + "/VIDEO", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const int shown = Desk.FolderPickerShown;
        Form->FolderEdit->setText(c.Typed);
        Form->FolderButtonClick();
        EXPECT_FALSE(watchdog.Fired()) << "the Select click waited for the stick";
        ASSERT_EQ(Desk.FolderPickerShown, shown + 1);
        EXPECT_EQ(Desk.FolderStart, c.Selected);
        QStringList folders;
        for (const SidebarPlace& place : Desk.FolderPlaces)
            folders.append(place.Folder);
        EXPECT_TRUE(folders.contains(answering.Root() + "/VIDEO")) << folders.join(", ").toStdString();
        EXPECT_FALSE(folders.contains(Stick->Root() + "/VIDEO")) << folders.join(", ").toStdString();
        EXPECT_FALSE(folders.contains(Stick->Root()));
    }
    EXPECT_TRUE(StickStillStalled());
}

TEST_F(UnansweringStickTest, AFolderDroppedFromAStickThatDoesNotAnswerIsTakenAsDropped)
{
    ASSERT_TRUE(StallStick()) << Stick->Error.toStdString();
    const StallWatchdog watchdog(*Stick);
    // As the drag decided it: a folder onto the Output box. (Whether a dragged path is a file or a
    // folder is asked while the drag moves, before this.)
    A::ApplyDrop(*Form, DropResult{DropMeaning::OutputFolder, Stick->Root()});
    EXPECT_FALSE(watchdog.Fired()) << "the drop waited for the stick";
    EXPECT_EQ(Form->FolderEdit->text(), Stick->Root());
    ASSERT_TRUE(test::RunUntil([&] { return !A::DropAwaitsVolume(*Form); }));
    // Not the video folder it would stand for: its volume did not say.
    EXPECT_EQ(Form->FolderEdit->text(), Stick->Root());
    EXPECT_TRUE(StickStillStalled());
}

// yt-dlp of a page, with the user's cookies file on the stick.
class UnansweringCookiesTest : public UnansweringStickTest {
protected:
    void SetUp() override
    {
        UnansweringStickTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Cookies = test::WriteTestFile(Stick->Root() + "/cookies.txt",
                                      "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t4102444800\ts\tv\n");
        Tools.WriteSettings(
            QString("[convert]\nsite=http://127.0.0.1:%1\n[options]\ncookies=%2\n").arg(Server.Port()).arg(Cookies));
        // The site and the cookies are read when the window is made.
        DestroyForm();
        CreateForm();
        Tools.AddFakeTool("yt-dlp");
        Form->PageRadioButton->setChecked(true);
        Form->PageEdit->setText(QString("http://127.0.0.1:%1/watch?v=today").arg(Server.Port()));
        Form->FolderEdit->setText(Output.path());
        Form->AudioCheckBox->setChecked(false);
    }

    void TearDown() override
    {
        UnansweringStickTest::TearDown();
        Server.Stop();
    }

    QString Cookies;
    QTemporaryDir Reports;
    test::LocalHttpServer Server{[](const test::ReceivedRequest&, test::ServerConnection& c) {
        c.Send(test::Response(200, "OK", {}, "<html><head><title>Today</title></head><body></body></html>"));
    }};
};

TEST_F(UnansweringCookiesTest, ACookiesFileOnAStickThatDoesNotAnswerCostsTheCookiesAndTheDownloadGoesOn)
{
    const QString args = Reports.filePath("yt-dlp.args");
    Tools.SetPlan("yt-dlp", "args " + args + "\ndownload mp4 5000\n");
    ASSERT_TRUE(StallStick()) << Stick->Error.toStdString();
    const StallWatchdog watchdog(*Stick);
    Form->ConvertButton->click();
    ASSERT_TRUE(test::RunUntil([&] { return !Form->JobRunning(); })) << Form->Log.Text().toStdString();
    EXPECT_FALSE(watchdog.Fired()) << "the job waited for the stick";

    const QStringList log = Form->Log.Lines();
    const qsizetype downloading = log.indexOf("Downloading with yt-dlp ...");
    ASSERT_GE(downloading, 0) << log.join(" | ").toStdString();
    EXPECT_EQ(log.value(downloading + 1), "The cookies file cookies.txt could not be read: export it again from a "
                                          "browser, as a Netscape cookies.txt.");
    EXPECT_TRUE(log.last().startsWith("Output video file: " + OutFolder())) << log.join(" | ").toStdString();
    const QByteArray argv = test::ReadAll(args);
    ASSERT_FALSE(argv.isEmpty());
    EXPECT_FALSE(argv.split('\0').contains("--cookies")) << "yt-dlp was given cookies that were never copied";
    EXPECT_TRUE(StickStillStalled());
    Stick->Resume();
    ASSERT_TRUE(SettleVolumes());
    // A copy made once the stick answered is taken back, with the job's folder.
    EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
}

}  // namespace
}  // namespace clipora
