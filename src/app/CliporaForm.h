// The main window: its controls, the job state and the handlers that carry a job from the
// Convert click to the output file. Everything runs on the user-interface thread.
#pragma once

#include "app/ConvertRefusal.h"
#include "app/DropDecision.h"
#include "app/LogLines.h"
#include "app/Settings.h"
#include "row/RowQueue.h"
#include "media/ConverterTools.h"
#include "media/FileNames.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace clipora {

class Desktop;

// What the window is given from outside; tests give their own. What it hands on to its job is the
// job's environment; AppFolder empty stands for the executable's folder.
struct FormEnvironment : JobEnvironment {
    Desktop* DesktopSeam = nullptr;   // nullptr: the real desktop
    ToolTable Tools = InstalledToolTable();
    // Tells the desktop that a job or a row has ended while the window was not the active one.
    std::function<void(const QString& summary)> Notify;   // empty: the desktop's notification service
};

// The classic style of the layout's controls (small radio and check marks, group titles on the
// frame), set for the whole application before the window is made.
void UseClassicLook();

inline const QString WindowTitle = QStringLiteral("Clipora 1.0");
inline const QString ProductSiteAddress = QStringLiteral("https://clipora.example.org/");

class TCliporaForm : public QWidget {
    Q_OBJECT

public:
    explicit TCliporaForm(FormEnvironment environment = {});
    ~TCliporaForm() override;

    // The components, reachable by their names.
    QWidget* Panel = nullptr;
    QLabel* Image = nullptr;
    QGroupBox* InputGroupBox = nullptr;
    QRadioButton* OpenRadioButton = nullptr;
    QRadioButton* PageRadioButton = nullptr;
    QLineEdit* OpenEdit = nullptr;
    QLineEdit* PageEdit = nullptr;
    QPushButton* OpenButton = nullptr;
    QLabel* PageLabel = nullptr;
    QGroupBox* OutputGroupBox = nullptr;
    QLineEdit* FolderEdit = nullptr;
    QPushButton* FolderButton = nullptr;
    QCheckBox* AudioCheckBox = nullptr;
    QPushButton* OptionsButton = nullptr;
    QGroupBox* LogGroupBox = nullptr;
    QPlainTextEdit* LogMemo = nullptr;
    QPushButton* ConvertButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QLabel* WWWLabel = nullptr;

    // The log's four operations and clear, over LogMemo.
    LogLines Log;

    // Event handlers.
    void FormCreate();
    bool FormCloseQuery();
    void FormDestroy();
    void WWWLabelClick();
    void CloseButtonClick();
    void OpenButtonClick();
    void OpenEditEnter();
    void OpenRadioButtonClick();
    void PageEditEnter();
    void PageRadioButtonClick();
    void FolderButtonClick();
    // The sound and subtitle choices (CliporaFormOptions.cpp), saved in the settings at OK; every
    // job reads them at its start.
    void OptionsButtonClick();
    void ConvertButtonClick();

    // The program is about to end from outside: a job under way ends as a failed one (its
    // converter terminated, the stage's output and the job's intermediate files deleted), then
    // the settings are written as at destruction.
    void EndForShutdown();

    // The files and addresses the program was started with, taken as a drop of them on the window
    // would be (CliporaFormDrops.cpp).
    void TakeFromCommandLine(const DropOffer& given);

    // Whether a job, or a row of jobs, runs, or the Convert click still awaits the volumes' answers
    // about its files and folder; the controls are off meanwhile.
    bool JobRunning() const { return Click.has_value() || Queue.Running(); }

    const QString& SitePrefix() const { return Site; }
    QString WatchPagePrefix() const { return Site + "/watch?v="; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct FormTestAccess;

    // Layout and wiring, done once by the constructor.
    void CreateComponents();
    void NameComponents();
    void PlaceComponents();
    void SetTabOrder();
    void ConnectHandlers();
    static QString ChooseSettingsFile(const QString& appFolder);
    void LoadSettings();
    void SaveSettings();
    void SelectRadioButton(QRadioButton* button);
    bool LinkClicked(const QEvent* event);

    void SetControlsEnabled(bool Enabled);
    void TakeUrlFromClipboard();
    bool CheckInstalledFiles();
    // The click as the refusals read it, its edits trimmed.
    ConvertChoice ChoiceNow() const;
    // The volumes are asked whether the click's files and folder are there; each answer is judged
    // as it comes, and the first verdict ends the click's wait.
    void AskAboutPaths();
    void PathAnswered(qsizetype file, PathAnswer answer);
    void JudgeClick();
    // The controls back as they were before the click.
    void GiveControlsBack();
    void StartRow(const ConvertChoice& choice);
    // The user's choices as a job of the row starts.
    JobRequest MakeJobRequest() const;
    void ConnectJob();
    void RowEnded(const RowEnd& end);
    // A box of the job (a message or an error report): while it is open, the next file of a row
    // waits.
    void ShowJobBox(const std::function<void()>& show);
    void ShowSummary(const QString& summary);
    // Clipora's own yt-dlp and deno (CliporaFormToolUpdates.cpp): what a job is told at the click,
    // and the user's answer to the job's offer to fetch them.
    ToolUpdateChoice ToolUpdatesNow() const;
    void OfferToolUpdate(const QString& text, bool* accepted);

    Desktop& Seam();

    // Files, addresses and folders dropped anywhere on the window.
    class DropFilter;
    void AcceptDropsEverywhere();
    bool DragArrived(QWidget* target, QDropEvent* event);
    void DragLeft();
    DropSituation SituationAt(const QWidget* target) const;
    void ApplyDrop(const DropResult& result);
    void ChooseDroppedFolder(const QString& dropped);

    FormEnvironment Environment;
    std::unique_ptr<Desktop> OwnDesktop;
    QString Site;

    QString AppFolder;
    // "Clipora.ini" in AppFolder, or in the user's configuration folder when AppFolder is not
    // the user's to write.
    QString SettingsFile;
    // The row the Convert click starts, and its job, which keeps its HTTP client (cookies,
    // connections) for the window's life.
    RowQueue Queue;
    // The open dialog offers the last chosen file again.
    QString LastOpenFile;
    // Section [yt-dlp] of the settings, as read at start and as the user's Yes changed it.
    YtDlpSettings ToolSettings;
    // The offer to fetch them is made once per program run.
    bool ToolOfferShown = false;
    // What the drag under the pointer carries, read when it enters a control: reading it again
    // on every move of the pointer would ask the dragging program for it each time.
    QPointer<QWidget> DragTarget;
    DropOffer DragOffer;
    // The left button went down over the link and has not come up yet.
    bool LinkPressed = false;
    // A Convert click whose files and folder the volumes are still asked about.
    struct PendingClick {
        ConvertChoice Choice;
        PathAnswers Answers;
        std::vector<VolumeTicket> Questions;
    };
    std::optional<PendingClick> Click;
    // The question what a folder dropped on the Output box stands for (a stick's video folder).
    VolumeTicket DroppedFolderQuestion;
};

}  // namespace clipora
