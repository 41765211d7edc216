// The main window: its controls, the job state and the handlers that carry a job from the
// Convert click to the output file. Everything runs on the user-interface thread.
#pragma once

#include "app/LogLines.h"
#include "jobs/ConverterProcess.h"
#include "jobs/ConverterTools.h"
#include "youtube/HttpClient.h"

#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace clipora {

class Desktop;

// What the window is given from outside; tests give their own.
struct FormEnvironment {
    Desktop* DesktopSeam = nullptr;   // nullptr: the real desktop
    QString AppFolder;                // empty: the executable's folder; ends in "/"
    ToolTable Tools = InstalledToolTable();
    // A request fails when no byte arrives for this long.
    std::chrono::milliseconds HttpStallTimeout{60000};
};

// The classic style of the layout's controls (small radio and check marks, group titles on the
// frame), set for the whole application before the window is made.
void UseClassicLook();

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
    QGroupBox* LogGroupBox = nullptr;
    QPlainTextEdit* LogMemo = nullptr;
    QPushButton* ConvertButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QLabel* WWWLabel = nullptr;
    QTimer* Timer = nullptr;
    HttpClient IdHTTP;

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
    void ConvertButtonClick();
    void TimerTimer();
    void IdHTTPStatus(const QString& AStatusText);
    void IdHTTPWork(std::int64_t AWorkCount);
    void IdHTTPWorkBegin(std::int64_t AWorkCountMax);

    const QString& SitePrefix() const { return Site; }
    QString WatchPagePrefix() const { return Site + "/watch?v="; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct FormTestAccess;

    // Layout and wiring, done once by the constructor.
    void CreateComponents();
    void PlaceComponents();
    void SetTabOrder();
    void ConnectHandlers();
    void ApplyHttpSettings();
    static QString ChooseSettingsFile(const QString& appFolder);
    void LoadSettings();
    void SaveSettings();
    void SelectRadioButton(QRadioButton* button);

    void SetControlsEnabled(bool Enabled);
    void TakeUrlFromClipboard();
    QString MakeOutputFileName();
    bool CheckInstalledFiles();
    void ResetJob();
    bool InputsAccepted();
    void StartLocalJob();
    void StartConverter(const QStringList& commandLine);
    QString ReadPipeText(int pipe);
    void DownloadYouTubeVideo(const QString& pageAddress);
    void DownloadVideoStream(bool& handedOver);

    // Steps of the monitor's tick.
    void HandleStageEnd(int exitCode);
    void MarkFinalProgress();
    void FinishJob();
    void ShowProgress(const QString& text);

    Desktop& Seam();

    FormEnvironment Environment;
    std::unique_ptr<Desktop> OwnDesktop;
    QString Site;

    // Job state.
    ConverterPipes Pipes;   // StdOutRead, StdInRead, StdOutWrite, StdInWrite
    std::uint64_t ContentLength = 0;
    std::uint32_t ReadBufferSize = 0;
    QString AppFolder;
    // "Clipora.ini" in AppFolder, or in the user's configuration folder when AppFolder is not
    // the user's to write.
    QString SettingsFile;
    QString OutputFile;
    QString SourceFile;
    QString VideoTitle;
    QString VideoId;
    QString VideoToken;
    QString VideoUrl;
    QString OutputExt;
    ConverterProcess ProcessInfo;
    bool TimerBusy = false;
    bool AudioStage = false;
    bool TwoStage = false;
    bool SecondStageDone = false;
    bool ConverterStarted = false;
    // An output whose size cannot be read is reported once per job, not on every tick.
    bool SizeErrorReported = false;
    // The open dialog offers the last chosen file again.
    QString LastOpenFile;
};

}  // namespace clipora
