// The Convert command: validation of the inputs, the tool check, and the job it starts and
// follows; the same button stops a job under way.
#include "app/CliporaForm.h"

#include "app/Desktop.h"
#include "base/Text.h"
#include "media/BuildCheck.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace clipora {

namespace {

void TrimEdit(QLineEdit* edit)
{
    edit->setText(TrimControls(edit->text()));
}

}  // namespace

void TCliporaForm::ConvertButtonClick()
{
    if (Job.Running()) {
        Job.Stop();
        return;
    }
    if (!PageRadioButton->isChecked() && !OpenRadioButton->isChecked())
        return;
    for (QLineEdit* edit : {OpenEdit, PageEdit, FolderEdit})
        TrimEdit(edit);
    if (!InputsAccepted())
        return;

    Log.Clear();
    SetControlsEnabled(false);
    Job.Start(MakeJobRequest());
}

JobRequest TCliporaForm::MakeJobRequest() const
{
    JobRequest request;
    request.PageInput = PageRadioButton->isChecked();
    request.Input = request.PageInput ? PageEdit->text() : OpenEdit->text();
    request.Folder = FolderEdit->text();
    request.Mp3 = AudioCheckBox->isChecked();
    request.Site = Site;
    request.ToolUpdates = ToolUpdatesNow();
    return request;
}

void TCliporaForm::ConnectJob()
{
    connect(&Job, &ConversionJob::LogAppended, this, [this](const QString& line) { Log.Append(line); });
    connect(&Job, &ConversionJob::LogLastReplaced, this, [this](const QString& line) { Log.ReplaceLast(line); });
    connect(&Job, &ConversionJob::LogLineEnsured, this, [this] { Log.EnsureLastLine(); });
    connect(&Job, &ConversionJob::ProgressShown, this, [this] { Log.CaretToEnd(); });
    connect(&Job, &ConversionJob::MessageRequested, this, [this](const QString& text) { Seam().ShowMessage(this, text); });
    // Reported once the tick that found it has returned, so the ticks go on while the report is open.
    connect(&Job, &ConversionJob::ErrorReported, this,
            [this](const QString& text) { Seam().ReportError(this, text); }, Qt::QueuedConnection);
    connect(&Job, &ConversionJob::ToolUpdateOffered, this, &TCliporaForm::OfferToolUpdate, Qt::DirectConnection);
    connect(&Job, &ConversionJob::Finished, this, [this](JobOutcome outcome, const QString&) { JobFinished(outcome); });
}

void TCliporaForm::JobFinished(JobOutcome)
{
    SetControlsEnabled(true);
}

void TCliporaForm::TimerTimer()
{
    Job.TimerTimer();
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

}  // namespace clipora
