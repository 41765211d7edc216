// The output folder typed for a PSP's Memory Stick, in the real window with fake tools: at Convert
// the stick's root or its PSP folder means its VIDEO folder (made when missing), and the job's
// output lands there; other folders, and a FAT volume without a PSP folder, are taken as typed.
#include "support/FatVolume.h"
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>
#include <optional>
#include <vector>

namespace clipora {
namespace {

using test::FatVolume;
using test::FormFixture;

class PspOutputFolderTest : public FormFixture {
protected:
    void SetUp() override
    {
        const QString unavailable = FatVolume::Unavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
        FormFixture::SetUp();
        Form->OpenRadioButton->setChecked(true);
        Form->AudioCheckBox->setChecked(false);
        Tools.SetPlan("ffmpeg", "output 100\n");
    }

    void TearDown() override
    {
        FormFixture::TearDown();
        TmpDir.reset();
        Volumes.clear();
    }

    // Volumes are made before the job's temporary folder is set, so that it holds the job's files
    // alone.
    void MountVolumes(const QList<QStringList>& rootFolders)
    {
        for (const QStringList& folders : rootFolders) {
            Volumes.push_back(std::make_unique<FatVolume>(folders));
            if (!Volumes.back()->Mounted())
                ADD_FAILURE() << Volumes.back()->Error.toStdString();
        }
        TmpDir.emplace(Temp.path());
    }

    QTemporaryDir Temp;
    QTemporaryDir Inputs;
    std::vector<std::unique_ptr<FatVolume>> Volumes;
    std::optional<test::ScopedTemporaryFolder> TmpDir;
};

struct TypedFolder {
    const char* What;
    QStringList RootFolders;
    // Below the volume's root: what the user types, and where the output goes.
    QString Typed;
    QString Written;
    // What the job made on the volume.
    QStringList Made;
};

TEST_F(PspOutputFolderTest, AStickTypedAsItsRootOrItsPspFolderGetsTheVideoInItsVideoFolder)
{
    const std::vector<TypedFolder> folders = {
        // In the video folder each video gets the picture the handheld's list shows; elsewhere none.
        {"the stick's root, without a VIDEO folder yet", {"PSP/GAME"}, "", "/VIDEO",
         {"VIDEO", "VIDEO/clip.JPG", "VIDEO/clip.mp4"}},
        {"the stick's root with a trailing slash", {"PSP", "VIDEO"}, "/", "/VIDEO", {"VIDEO/clip.JPG", "VIDEO/clip.mp4"}},
        {"its PSP folder", {"PSP", "VIDEO"}, "/PSP", "/VIDEO", {"VIDEO/clip.JPG", "VIDEO/clip.mp4"}},
        {"its PSP folder in small letters, without a VIDEO folder yet", {"psp"}, "/psp/", "/VIDEO",
         {"VIDEO", "VIDEO/clip.JPG", "VIDEO/clip.mp4"}},
        {"another folder on the stick", {"PSP/GAME"}, "/PSP/GAME", "/PSP/GAME", {"PSP/GAME/clip.mp4"}},
        {"a FAT card without a PSP folder", {"DCIM"}, "", "", {"clip.mp4"}},
    };
    QList<QStringList> rootFolders;
    for (const TypedFolder& folder : folders)
        rootFolders.append(folder.RootFolders);
    MountVolumes(rootFolders);
    const QString input = test::WriteTestFile(Inputs.path() + "/clip.mp4");
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const TypedFolder& folder = folders[i];
        SCOPED_TRACE(folder.What);
        const FatVolume& volume = *Volumes.at(i);
        ASSERT_TRUE(volume.Mounted());
        QStringList expected = test::EntriesBelow(volume.Root()) + folder.Made;
        expected.sort();
        Form->OpenEdit->setText(input);
        Form->FolderEdit->setText(volume.Root() + folder.Typed);
        Form->ConvertButton->click();
        ASSERT_TRUE(WaitForJobEnd(20000)) << Form->Log.Text().toStdString();

        const QString output = volume.Root() + folder.Written + "/clip.mp4";
        EXPECT_EQ(Form->Log.Last(), "Output video file: " + output) << Form->Log.Text().toStdString();
        EXPECT_TRUE(Desk.Messages.isEmpty()) << Desk.Messages.join(" | ").toStdString();
        EXPECT_EQ(QFileInfo(output).size(), 100);
        EXPECT_EQ(test::EntriesBelow(volume.Root()), expected);
        // What was typed stays in the box: the stick is looked at anew at every Convert.
        EXPECT_EQ(Form->FolderEdit->text(), volume.Root() + folder.Typed);
        EXPECT_EQ(test::EntriesBelow(Temp.path()), QStringList{});
    }
}

TEST_F(PspOutputFolderTest, TheUsersVideosOnTheStickAreKeptAndTheNewOneIsNumbered)
{
    MountVolumes({{"PSP", "VIDEO"}});
    const FatVolume& stick = *Volumes.front();
    ASSERT_TRUE(stick.Mounted());
    test::WriteTestFile(stick.Root() + "/VIDEO/clip.mp4", "the user's own video");
    Form->OpenEdit->setText(test::WriteTestFile(Inputs.path() + "/clip.mp4"));
    Form->FolderEdit->setText(stick.Root());
    Form->ConvertButton->click();
    ASSERT_TRUE(WaitForJobEnd(20000)) << Form->Log.Text().toStdString();

    EXPECT_EQ(Form->Log.Last(), "Output video file: " + stick.Root() + "/VIDEO/clip (1).mp4");
    EXPECT_EQ(test::ReadAll(stick.Root() + "/VIDEO/clip.mp4"), "the user's own video");
    EXPECT_EQ(QFileInfo(stick.Root() + "/VIDEO/clip (1).mp4").size(), 100);
}

}  // namespace
}  // namespace clipora
