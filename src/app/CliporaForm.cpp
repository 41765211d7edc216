#include "app/CliporaForm.h"

#include "app/ClipboardUrl.h"
#include "app/Desktop.h"
#include "app/QtDesktop.h"
#include "app/Settings.h"
#include "app/SettingsLocation.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace clipora {

namespace {

QString ResolvedAppFolder(const FormEnvironment& environment)
{
    return environment.AppFolder.isEmpty() ? QCoreApplication::applicationDirPath() + "/" : environment.AppFolder;
}

JobEnvironment JobEnvironmentOf(const FormEnvironment& form, const QString& appFolder)
{
    JobEnvironment job = form;
    job.AppFolder = appFolder;
    return job;
}

}  // namespace

TCliporaForm::TCliporaForm(FormEnvironment environment)
    : Environment(std::move(environment)), Site(DefaultSitePrefix), AppFolder(ResolvedAppFolder(Environment)),
      Queue(JobEnvironmentOf(Environment, AppFolder))
{
    if (!Environment.DesktopSeam)
        OwnDesktop = std::make_unique<QtDesktop>();
    CreateComponents();
    Log = LogLines(LogMemo);
    PlaceComponents();
    SetTabOrder();
    ConnectHandlers();
    ConnectJob();
    FormCreate();
}

TCliporaForm::~TCliporaForm()
{
    FormDestroy();
}

Desktop& TCliporaForm::Seam()
{
    return Environment.DesktopSeam ? *Environment.DesktopSeam : *OwnDesktop;
}

void TCliporaForm::FormCreate()
{
    SettingsFile = ChooseSettingsFile(AppFolder);
    LoadSettings();
    TakeUrlFromClipboard();
    // The prober starts beside the window, so that the first job finds it ready.
    Environment.Prober->Prepare(AppFolder);
}

// An installed program folder belongs to root; the user's settings then live in the user's
// configuration folder instead.
QString TCliporaForm::ChooseSettingsFile(const QString& appFolder)
{
    return SettingsFilePath(appFolder, FolderCanBeWritten(appFolder),
                            QFile::decodeName(qgetenv("XDG_CONFIG_HOME")), QFile::decodeName(qgetenv("HOME")));
}

void TCliporaForm::LoadSettings()
{
    if (QFile::exists(SettingsFile)) {
        const StoredSettings stored = ReadStoredSettings(SettingsFile);
        FolderEdit->setText(stored.Folder);
        // Radio buttons of one group are deselected by selecting the other one.
        SelectRadioButton(stored.PageInput ? PageRadioButton : OpenRadioButton);
        if (stored.Site)
            Site = *stored.Site;
        ToolSettings = ReadYtDlpSettings(SettingsFile);
    }
    PageLabel->setText(QStringLiteral("Example: ") + WatchPagePrefix() + QStringLiteral("dQw4w9WgXcQ"));
    PageLabel->adjustSize();
}

bool TCliporaForm::FormCloseQuery()
{
    if (!Queue.Running()) {
        // Nothing has begun while the volumes are asked about the click's files: its questions go.
        Click.reset();
        return true;
    }
    if (!Seam().AskQuestion(this, QStringLiteral("A conversion is running. Stop it and close Clipora?"), false))
        return false;
    // A row that ended while the question was open has nothing left to stop.
    Queue.Stop();
    SaveSettings();
    return true;
}

void TCliporaForm::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TCliporaForm::FormDestroy()
{
    try {
        SaveSettings();
    } catch (...) {
        // Nothing is reported while the window goes away.
    }
}

void TCliporaForm::EndForShutdown()
{
    Click.reset();
    DroppedFolderQuestion = VolumeTicket();
    Queue.EndForShutdown();
    // The program ends right after: what the job left to delete on the output volume is given the
    // volume's time limit, and no more, to be deleted.
    Environment.Volume->Settle(Environment.VolumeTimeLimit);
    FormDestroy();
}

void TCliporaForm::SaveSettings()
{
    // A failure here shows as the write's own failure.
    MakeSettingsFolder(SettingsFile);
    WriteStoredSettings(SettingsFile, FolderEdit->text(), OpenRadioButton->isChecked(),
                        PageRadioButton->isChecked());
}

void TCliporaForm::TakeUrlFromClipboard()
{
    const QString text = Seam().ClipboardText();
    if (!ClipboardHoldsWatchPage(text, PageEdit->text(), WatchPagePrefix()))
        return;
    PageEdit->setText(text);
    SelectRadioButton(PageRadioButton);
}

void TCliporaForm::SelectRadioButton(QRadioButton* button)
{
    button->setChecked(true);
}

void TCliporaForm::WWWLabelClick()
{
    Seam().OpenUrl(ProductSiteAddress);
}

void TCliporaForm::CloseButtonClick()
{
    close();
}

void TCliporaForm::SetControlsEnabled(bool Enabled)
{
    const QList<QWidget*> controls = {ConvertButton, InputGroupBox, OutputGroupBox, OpenRadioButton,
                                      OpenEdit,      OpenButton,    PageRadioButton, PageEdit,
                                      FolderEdit,    FolderButton,  AudioCheckBox,   OptionsButton,
                                      PageLabel};
    for (QWidget* control : controls)
        control->setEnabled(Enabled);

    const QColor colour = OpenEdit->isEnabled() ? palette().color(QPalette::Base)
                                                : InputGroupBox->palette().color(QPalette::Window);
    for (QLineEdit* edit : {OpenEdit, PageEdit, FolderEdit}) {
        QPalette editPalette = edit->palette();
        editPalette.setColor(QPalette::Base, colour);
        edit->setPalette(editPalette);
    }
}

// A click on the link is a left press and a left release over it. A press carried off the link
// before its release, another button, or the second press of a double click opens nothing.
bool TCliporaForm::LinkClicked(const QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        LinkPressed = true;
        return false;
    }
    const bool clicked = LinkPressed && WWWLabel->rect().contains(mouse->position().toPoint());
    LinkPressed = false;
    return clicked;
}

bool TCliporaForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == OpenEdit)
            OpenEditEnter();
        else if (watched == PageEdit)
            PageEditEnter();
    } else if (watched == WWWLabel && LinkClicked(event)) {
        WWWLabelClick();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace clipora
