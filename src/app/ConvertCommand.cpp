// The Convert command: validation of the inputs, the tool check, and the job it starts and
// follows; the same button stops a job under way.
#include "app/CliporaForm.h"

#include "app/Desktop.h"
#include "app/DesktopNotification.h"
#include "app/FileList.h"
#include "base/Text.h"
#include "media/BuildCheck.h"
#include "media/PspVolume.h"

#include <QCheckBox>
#include <QDir>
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
    if (RowRunning) {
        StopRow();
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
    Row.clear();
    for (const QString& input : ChosenInputs())
        Row.append(RowFile{input, std::nullopt, 0});
    RowOfPages = PageRadioButton->isChecked() && Row.size() > 1;
    Listing.reset();
    RowIndex = 0;
    RowConverted = 0;
    RowRunning = true;
    StartNextInRow();
}

// The local files of the edit (several in the file dialog's form), or the pages (several separated
// by blanks).
QStringList TCliporaForm::ChosenInputs() const
{
    return OpenRadioButton->isChecked() ? ParseFileList(OpenEdit->text()) : ParseAddressList(PageEdit->text());
}

void TCliporaForm::StartNextInRow()
{
    const RowFile& file = Row.at(RowIndex);
    if (Row.size() > 1) {
        const QString name = file.Entry && !file.Entry->Title.isEmpty() ? file.Entry->Title
                             : PageRadioButton->isChecked()              ? file.Input
                                                                         : FileNamePart(file.Input);
        Log.Append(QStringLiteral("File %1 of %2: ").arg(RowIndex + 1).arg(Row.size()) + name);
    }
    Job.Start(MakeJobRequest(file));
}

// The user's choices as the job takes them. The tools get absolute paths: a typed name that begins
// with "-" or reads as a protocol ("concat:", "http:") is then still the file it names.
JobRequest TCliporaForm::MakeJobRequest(const RowFile& file) const
{
    const QString& input = file.Input;
    const auto absolute = [](const QString& path) {
        return QDir::isRelativePath(path) ? QDir::current().absoluteFilePath(path) : path;
    };
    JobRequest request;
    request.PageInput = PageRadioButton->isChecked();
    request.Input = request.PageInput ? input : absolute(input);
    // A PSP's root, or its PSP folder, stands for the folder the handheld plays videos from; the
    // volumes are read now, at the click.
    request.Folder = OutputFolderFor(absolute(FolderEdit->text()));
    request.Mp3 = AudioCheckBox->isChecked();
    request.Site = Site;
    request.ToolUpdates = ToolUpdatesNow();
    // As saved when this job starts: a change in the dialog counts from the next job on.
    request.Media = ReadMediaOptions(SettingsFile);
    request.PlaylistLimit = ReadStoredSettings(SettingsFile).PlaylistLimit;
    request.Entry = file.Entry;
    // A playlist, or several pages at once, is how a device is kept filled: what is already in
    // the folder is not converted again. One page typed alone is converted as asked.
    request.OnlyNew = request.PageInput && (RowOfPages || file.Entry);
    return request;
}

void TCliporaForm::ConnectJob()
{
    connect(&Job, &ConversionJob::LogAppended, this, [this](const QString& line) { Log.Append(line); });
    connect(&Job, &ConversionJob::LogLastReplaced, this, [this](const QString& line) { Log.ReplaceLast(line); });
    connect(&Job, &ConversionJob::LogLineEnsured, this, [this] { Log.EnsureLastLine(); });
    connect(&Job, &ConversionJob::ProgressShown, this, [this](int percent) {
        Log.CaretToEnd();
        // The task bar shows the window's title, so the share done is seen there too.
        if (percent >= 0)
            setWindowTitle(QStringLiteral("%1 - %2%").arg(WindowTitle).arg(percent));
    });
    connect(&Job, &ConversionJob::MessageRequested, this,
            [this](const QString& text) { ShowJobBox([this, text] { Seam().ShowMessage(this, text); }); });
    // Reported once the tick that found it has returned.
    connect(&Job, &ConversionJob::ErrorReported, this,
            [this](const QString& text) { ShowJobBox([this, text] { Seam().ReportError(this, text); }); },
            Qt::QueuedConnection);
    connect(&Job, &ConversionJob::ToolUpdateOffered, this, &TCliporaForm::OfferToolUpdate, Qt::DirectConnection);
    connect(&Job, &ConversionJob::Listed, this, [this](const PlaylistListing& listing) { Listing = listing; });
    connect(&Job, &ConversionJob::Finished, this, &TCliporaForm::JobFinished);
}

void TCliporaForm::JobFinished(JobOutcome outcome, const QString& outputFile)
{
    setWindowTitle(WindowTitle);
    if (!RowRunning)
        return;
    if (outcome == JobOutcome::Converted)
        ++RowConverted;
    LastOutcome = outcome;
    LastOutput = outputFile;
    // A playlist's first entry is next, in its place.
    int next = RowIndex + 1;
    if (outcome == JobOutcome::Listed) {
        if (OpenListing())
            next = RowIndex;
        else
            LastOutcome = JobOutcome::Failed;
    }
    Listing.reset();
    if (outcome != JobOutcome::Stopped && next < Row.size()) {
        RowIndex = next;
        // The next job starts once the ended one has left its own handlers.
        NextDue = true;
        QTimer::singleShot(0, this, &TCliporaForm::StartNextWhenFree);
        return;
    }
    EndRow();
}

bool TCliporaForm::OpenListing()
{
    // Deep enough for a channel's tabs and their videos.
    constexpr int DeepestPlaylist = 2;
    const int depth = Row.at(RowIndex).Depth + 1;
    if (!Listing || depth > DeepestPlaylist) {
        Log.Append(QStringLiteral("A playlist inside a playlist's entry is not opened."));
        return false;
    }
    Row.removeAt(RowIndex);
    qsizetype at = RowIndex;
    for (const ListedEntry& entry : Listing->Entries)
        Row.insert(at++, RowFile{entry.Address, entry, depth});
    return true;
}

void TCliporaForm::ShowJobBox(const std::function<void()>& show)
{
    ++BoxesOpen;
    show();
    --BoxesOpen;
    StartNextWhenFree();
}

// The next file of the row, unless a box is still open (its closing starts it) or the row has
// ended meanwhile.
void TCliporaForm::StartNextWhenFree()
{
    if (BoxesOpen > 0 || !NextDue)
        return;
    NextDue = false;
    if (RowRunning)
        StartNextInRow();
}

// The running job ends at once, and the files of the row not started yet are not started.
void TCliporaForm::StopRow()
{
    NextDue = false;
    Row = Row.mid(0, RowIndex + 1);
    if (Job.Running()) {
        // Its end ends the row.
        Job.Stop();
        return;
    }
    // Between two jobs of the row nothing runs that could be stopped.
    Log.Append(QStringLiteral("Stopped."));
    Log.Append(QString());
    LastOutcome = JobOutcome::Stopped;
    EndRow();
}

void TCliporaForm::EndRow()
{
    const bool several = Row.size() > 1;
    const JobOutcome outcome = LastOutcome;
    const QString summary = QStringLiteral("Converted %1 of %2 files.").arg(RowConverted).arg(Row.size());
    if (several && outcome != JobOutcome::Stopped)
        Log.Append(summary);
    const QString input = Row.value(RowIndex).Input;
    RowRunning = false;
    Row.clear();
    ConvertButton->setText(QStringLiteral("&Convert"));
    SetControlsEnabled(true);
    if (outcome == JobOutcome::Stopped)
        return;
    if (several)
        ShowSummary(summary);
    else if (outcome == JobOutcome::Converted)
        ShowSummary(QStringLiteral("Converted: ") + FileNamePart(LastOutput));
    else
        ShowSummary(QStringLiteral("Conversion failed: ") + FileNamePart(input));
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

void TCliporaForm::TimerTimer()
{
    if (BoxesOpen == 0)
        Job.TimerTimer();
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
