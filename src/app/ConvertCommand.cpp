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
    if (Click) {
        // Stopped before the job began, while the volumes were asked.
        Click.reset();
        Log.Clear();
        Log.Append(QStringLiteral("Stopped."));
        Log.Append(QString());
        GiveControlsBack();
        return;
    }
    if (!PageRadioButton->isChecked() && !OpenRadioButton->isChecked())
        return;
    for (QLineEdit* edit : {OpenEdit, PageEdit, FolderEdit})
        TrimEdit(edit);
    const ConvertChoice choice = ChoiceNow();
    const PathAnswers awaited = AwaitedAnswers(choice);
    const ConvertVerdict first = JudgeConvert(choice, awaited);
    // A refusal that needs no volume is told at once.
    if (first.What == ConvertVerdict::Kind::Refused) {
        Seam().ShowMessage(this, first.Refusal);
        return;
    }
    SetControlsEnabled(false);
    // The button stays to stop what it started.
    ConvertButton->setText(QStringLiteral("&Stop"));
    ConvertButton->setEnabled(true);
    Click.emplace(PendingClick{choice, awaited, {}});
    AskAboutPaths();
}

ConvertChoice TCliporaForm::ChoiceNow() const
{
    ConvertChoice choice;
    choice.LocalFiles = OpenRadioButton->isChecked();
    choice.WebPages = PageRadioButton->isChecked();
    choice.Files = ParseFileList(OpenEdit->text());
    choice.Pages = ParseAddressList(PageEdit->text());
    choice.Folder = FolderEdit->text();
    choice.Site = Site;
    return choice;
}

// Each file and the folder are asked on the worker of their own place, beside the window: a stick
// or a share that has stopped answering gives the window back at once, and the click its stalled
// line within the volume's time limit.
void TCliporaForm::AskAboutPaths()
{
    const ConvertChoice& choice = Click->Choice;
    const qsizetype files = Click->Answers.Files.size();
    for (qsizetype i = 0; i < files; ++i) {
        const QString file = choice.Files.at(i);
        if (file.isEmpty())
            continue;
        Click->Questions.push_back(Environment.Volume->Ask<bool>(
            VolumeDoor::PlaceOf(AbsolutePath(file)), Environment.VolumeTimeLimit, [file] { return FileExists(file); },
            [this, i](const VolumeAnswer<bool>& answer) {
                PathAnswered(i, answer.Stalled() ? PathAnswer::Stalled
                                : answer.Value.value_or(false) ? PathAnswer::There
                                                               : PathAnswer::Missing);
            }));
    }
    const QString folder = choice.Folder;
    if (!folder.isEmpty()) {
        Click->Questions.push_back(Environment.Volume->Ask<bool>(
            AbsolutePath(folder), Environment.VolumeTimeLimit, [folder] { return FolderExists(folder); },
            [this](const VolumeAnswer<bool>& answer) {
                PathAnswered(-1, answer.Stalled() ? PathAnswer::Stalled
                                 : answer.Value.value_or(false) ? PathAnswer::There
                                                                : PathAnswer::Missing);
            }));
    }
    JudgeClick();
}

// `file`: the index of the file answered about, -1 for the folder.
void TCliporaForm::PathAnswered(qsizetype file, PathAnswer answer)
{
    if (!Click)
        return;
    if (file == -1)
        Click->Answers.Folder = answer;
    else if (file >= 0 && file < Click->Answers.Files.size())
        Click->Answers.Files[file] = answer;
    JudgeClick();
}

void TCliporaForm::JudgeClick()
{
    const ConvertVerdict verdict = JudgeConvert(Click->Choice, Click->Answers);
    if (verdict.What == ConvertVerdict::Kind::Waiting)
        return;
    // The questions still out are given up.
    const ConvertChoice choice = std::move(Click->Choice);
    Click.reset();
    switch (verdict.What) {
    case ConvertVerdict::Kind::Waiting:
        return;
    case ConvertVerdict::Kind::Refused:
        GiveControlsBack();
        Seam().ShowMessage(this, verdict.Refusal);
        return;
    case ConvertVerdict::Kind::Stalled: {
        Log.Clear();
        Log.Append(VolumeStalledLine);
        RowEnd end;
        end.Outcome = JobOutcome::Failed;
        end.LastInput = choice.LocalFiles ? choice.Files.value(0) : choice.Pages.value(0);
        RowEnded(end);
        return;
    }
    case ConvertVerdict::Kind::Accepted:
        if (!CheckInstalledFiles()) {
            GiveControlsBack();
            Seam().ShowMessage(this, QStringLiteral("Some installed files missed, this software need reinstall."));
            return;
        }
        StartRow(choice);
        return;
    }
}

void TCliporaForm::GiveControlsBack()
{
    ConvertButton->setText(QStringLiteral("&Convert"));
    SetControlsEnabled(true);
}

void TCliporaForm::StartRow(const ConvertChoice& choice)
{
    Log.Clear();
    const bool pages = choice.WebPages;
    QStringList inputs = choice.LocalFiles ? choice.Files : choice.Pages;
    // The tools get absolute paths: a typed name that begins with "-" or reads as a protocol
    // ("concat:", "http:") is then still the file it names.
    if (!pages)
        std::transform(inputs.begin(), inputs.end(), inputs.begin(), AbsolutePath);
    Queue.Start(inputs, pages, AbsolutePath(choice.Folder), [this] { return MakeJobRequest(); },
                ReadStoredSettings(SettingsFile).Parallel);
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
