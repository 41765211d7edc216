// The Convert command: validation of the inputs, the tool check, the job reset and the first
// step of each kind of job.
#include "app/CliporaForm.h"

#include "app/Desktop.h"
#include "base/Text.h"
#include "media/BuildCheck.h"
#include "media/FileNames.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

namespace clipora {

namespace {

void TrimEdit(QLineEdit* edit)
{
    edit->setText(TrimControls(edit->text()));
}

}  // namespace

void TCliporaForm::ConvertButtonClick()
{
    if (!PageRadioButton->isChecked() && !OpenRadioButton->isChecked())
        return;
    for (QLineEdit* edit : {OpenEdit, PageEdit, FolderEdit})
        TrimEdit(edit);
    if (!InputsAccepted())
        return;

    Log.Clear();
    SetControlsEnabled(false);
    ResetJob();
    SizeErrorReported = false;
    if (PageRadioButton->isChecked()) {
        TwoStage = true;
        SecondStageDone = AudioCheckBox->isChecked();
        DownloadYouTubeVideo(PageEdit->text());
        return;
    }
    StartLocalJob();
}

// The refusals, in the order the user is told about them.
bool TCliporaForm::InputsAccepted()
{
    QString refusal;
    const QString input = OpenEdit->text();
    const QString page = PageEdit->text();
    const QString folder = FolderEdit->text();
    if (OpenRadioButton->isChecked() && input.isEmpty())
        refusal = QStringLiteral("Please input the Local Video File.");
    else if (OpenRadioButton->isChecked() && !FileExists(input))
        refusal = QStringLiteral("Local Video File \"%1\" not exists.").arg(input);
    else if (PageRadioButton->isChecked() &&
             (page.isEmpty() || page == WatchPagePrefix() || AsciiLower(page.left(Site.size())) != Site))
        refusal = QStringLiteral("Please input the Youtube Web Page.");
    else if (folder.isEmpty())
        refusal = QStringLiteral("Please input the output folder.");
    else if (!FolderExists(folder))
        refusal = QStringLiteral("Output folder \"%1\" not exists.").arg(folder);
    else if (!CheckInstalledFiles())
        refusal = QStringLiteral("Some installed files missed, this software need reinstall.");
    if (refusal.isEmpty())
        return true;
    Seam().ShowMessage(this, refusal);
    return false;
}

void TCliporaForm::StartLocalJob()
{
    const QString input = OpenEdit->text();
    VideoTitle = TitleFromPath(input);
    const QString ext = AsciiLower(ExtensionOf(input));
    if (ext == ".flv" || ext == ".swf") {
        ConverterStarted = true;
        TwoStage = true;
        SecondStageDone = AudioCheckBox->isChecked();
        try {
            OutputFile = MakeTempFileName(VideoTitle + ".avi", Environment.TempNameCounterStart());
        } catch (const TempFileError& error) {
            // The job never started: the user hears why and gets the controls back.
            Seam().ShowMessage(this, error.Message);
            SetControlsEnabled(true);
            return;
        }
        StartConverter(MencoderAviForm(AppFolder, input, OutputFile));
        return;
    }
    StartDirectConversion(input);
}

// FFmpeg straight from `input`: the PSP video, or the MP3 with the mp3 option. Gives false when
// the job ended instead, for an MP3 of a source without sound.
bool TCliporaForm::StartDirectConversion(const QString& input)
{
    AudioStage = AudioCheckBox->isChecked();
    if (!AudioStage) {
        ConverterStarted = true;
        StartPspStage(input);
        return true;
    }
    // Asked before the job owns a converter: the ticks that run meanwhile must leave an earlier
    // job's ended converter alone.
    const std::optional<SourceStreams> streams = ProbeSource(input);
    if (streams && !streams->Audio) {
        EndWithoutAudio();
        return false;
    }
    ConverterStarted = true;
    OutputFile = MakeOutputFileName();
    StartConverter(FfmpegAudioForm(AppFolder, input, OutputFile, VideoTitle));
    return true;
}

// An MP3 is wanted of a source without sound: the user hears why nothing comes of it, and no
// intermediate file of the job stays.
void TCliporaForm::EndWithoutAudio()
{
    DeleteIntermediateFiles();
    Log.Append(QStringLiteral("The source has no audio."));
    Log.Append(QStringLiteral("Can't create output file."));
    SetControlsEnabled(true);
    ResetJob();
}

// The intermediate input of the current stage and the job's own folder with all in it, wherever
// a job ends: none of them may outlive it.
void TCliporaForm::DeleteIntermediateFiles()
{
    DeleteFileIfExists(SourceFile);
    if (!JobFolder.isEmpty())
        QDir(JobFolder).removeRecursively();
    JobFolder.clear();
}

bool TCliporaForm::CheckInstalledFiles()
{
    for (const QString& name : Environment.Tools.RequiredFiles) {
        if (!FileExists(AppFolder + name))
            return false;
    }
    for (const BuildCheck& check : Environment.Tools.Checks) {
        if (!VerifyInstalledFile(AppFolder + check.FileName, check.Expected)) {
            Log.Append(QStringLiteral("Can't load video codec"));
            return false;
        }
    }
    return true;
}

void TCliporaForm::ResetJob()
{
    AudioStage = false;
    ConverterStarted = false;
    TwoStage = false;
    SecondStageDone = false;
    OutputFile.clear();
    SourceFile.clear();
    VideoTitle.clear();
    VideoId.clear();
    VideoToken.clear();
    OutputExt.clear();
    VideoUrl.clear();
}

QString TCliporaForm::MakeOutputFileName()
{
    OutputExt = AudioStage ? QStringLiteral(".mp3") : QStringLiteral(".mp4");
    return FreeOutputFileName(FolderEdit->text(), VideoTitle, OutputExt);
}

}  // namespace clipora
