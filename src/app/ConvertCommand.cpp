// The Convert command: validation of the inputs, the tool check, and the job it starts and
// follows; the same button stops a job under way.
#include "app/CliporaForm.h"

#include "app/Desktop.h"
#include "app/DesktopNotification.h"
#include "app/FileList.h"
#include "base/Text.h"
#include "media/BuildCheck.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace clipora {

namespace {

void TrimEdit(QLineEdit* edit)
{
    edit->setText(TrimControls(edit->text()));
}

QString AbsolutePath(const QString& path)
{
    return QDir::isRelativePath(path) ? QDir::current().absoluteFilePath(path) : path;
}

}  // namespace

void TCliporaForm::ConvertButtonClick()
{
    if (Queue.Running()) {
        Queue.Stop();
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
    // The button stays to stop what it started.
    ConvertButton->setText(QStringLiteral("&Stop"));
    ConvertButton->setEnabled(true);
    const bool pages = PageRadioButton->isChecked();
    QStringList inputs = ChosenInputs();
    // The tools get absolute paths: a typed name that begins with "-" or reads as a protocol
    // ("concat:", "http:") is then still the file it names.
    if (!pages)
        std::transform(inputs.begin(), inputs.end(), inputs.begin(), AbsolutePath);
    Queue.Start(inputs, pages, AbsolutePath(FolderEdit->text()), [this] { return MakeJobRequest(); });
}

// The local files of the edit (several in the file dialog's form), or the pages (several separated
// by blanks).
QStringList TCliporaForm::ChosenInputs() const
{
    return OpenRadioButton->isChecked() ? ParseFileList(OpenEdit->text()) : ParseAddressList(PageEdit->text());
}

// The user's choices as the job takes them, read again as each job of the row starts.
JobRequest TCliporaForm::MakeJobRequest() const
{
    JobRequest request;
    request.PageInput = PageRadioButton->isChecked();
    request.Mp3 = AudioCheckBox->isChecked();
    request.Site = Site;
    request.ToolUpdates = ToolUpdatesNow();
    // As saved when this job starts: a change in the dialog counts from the next job on.
    request.Media = ReadMediaOptions(SettingsFile);
    request.Cookies = ReadCookieSource(SettingsFile);
    request.PlaylistLimit = ReadStoredSettings(SettingsFile).PlaylistLimit;
    return request;
}

void TCliporaForm::ConnectJob()
{
    // The row tells what the job whose turn it is says; a job working ahead says nothing before
    // its turn.
    connect(&Queue, &RowQueue::LogAppended, this, [this](const QString& line) { Log.Append(line); });
    connect(&Queue, &RowQueue::LogLastReplaced, this, [this](const QString& line) { Log.ReplaceLast(line); });
    connect(&Queue, &RowQueue::LogLineEnsured, this, [this] { Log.EnsureLastLine(); });
    connect(&Queue, &RowQueue::ProgressShown, this, [this](int percent) {
        Log.CaretToEnd();
        // The task bar shows the window's title, so the share done is seen there too.
        if (percent >= 0)
            setWindowTitle(QStringLiteral("%1 - %2%").arg(WindowTitle).arg(percent));
    });
    connect(&Queue, &RowQueue::MessageRequested, this,
            [this](const QString& text) { ShowJobBox([this, text] { Seam().ShowMessage(this, text); }); });
    // Reported once the handler that found it has returned.
    connect(&Queue, &RowQueue::ErrorReported, this,
            [this](const QString& text) { ShowJobBox([this, text] { Seam().ReportError(this, text); }); },
            Qt::QueuedConnection);
    connect(&Queue, &RowQueue::ToolUpdateOffered, this, &TCliporaForm::OfferToolUpdate, Qt::DirectConnection);
    connect(&Queue, &RowQueue::FileEnded, this, [this] { setWindowTitle(WindowTitle); });
    connect(&Queue, &RowQueue::Ended, this, &TCliporaForm::RowEnded);
}

void TCliporaForm::ShowJobBox(const std::function<void()>& show)
{
    Queue.HoldForBox();
    show();
    Queue.BoxClosed();
}

void TCliporaForm::RowEnded(const RowEnd& end)
{
    ConvertButton->setText(QStringLiteral("&Convert"));
    SetControlsEnabled(true);
    if (end.Outcome == JobOutcome::Stopped)
        return;
    if (end.Several)
        ShowSummary(end.Summary);
    else if (end.Outcome == JobOutcome::Converted)
        ShowSummary(QStringLiteral("Converted: ") + FileNamePart(end.LastOutput));
    else
        ShowSummary(QStringLiteral("Conversion failed: ") + FileNamePart(end.LastInput));
}

// A row that ends while the user looks elsewhere is told to the desktop.
void TCliporaForm::ShowSummary(const QString& summary)
{
    if (isActiveWindow())
        return;
    if (Environment.Notify)
        Environment.Notify(summary);
    else
        ShowDesktopNotification(summary);
}

// The refusals, in the order the user is told about them.
bool TCliporaForm::InputsAccepted()
{
    const QString refusal = Refusal();
    if (refusal.isEmpty())
        return true;
    Seam().ShowMessage(this, refusal);
    return false;
}

// The first refusal, in the order the user is told about them; empty when there is none.
QString TCliporaForm::Refusal()
{
    if (OpenRadioButton->isChecked()) {
        // Every file of the row is looked at before anything starts.
        for (const QString& input : ParseFileList(OpenEdit->text())) {
            if (input.isEmpty())
                return QStringLiteral("Please input the Local Video File.");
            if (!FileExists(input))
                return QStringLiteral("Local Video File \"%1\" not exists.").arg(input);
        }
    }
    const QString folder = FolderEdit->text();
    if (PageRadioButton->isChecked()) {
        // Every page of the row is looked at before anything starts.
        for (const QString& page : ParseAddressList(PageEdit->text())) {
            if (page.isEmpty() || page == WatchPagePrefix() || AsciiLower(page.left(Site.size())) != Site)
                return QStringLiteral("Please input the Youtube Web Page.");
        }
    }
    if (folder.isEmpty())
        return QStringLiteral("Please input the output folder.");
    if (!FolderExists(folder))
        return QStringLiteral("Output folder \"%1\" not exists.").arg(folder);
    if (!CheckInstalledFiles())
        return QStringLiteral("Some installed files missed, this software need reinstall.");
    return {};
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
