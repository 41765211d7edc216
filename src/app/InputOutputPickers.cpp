// Choosing the input and the output: the open dialog, the folder picker, and the coupling of
// each radio button with its edit.
#include "app/CliporaForm.h"

#include "app/Desktop.h"
#include "app/DialogFilter.h"
#include "app/FileList.h"
#include "app/FolderBrowser.h"
#include "base/Text.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

namespace clipora {

void TCliporaForm::OpenButtonClick()
{
    const QStringList chosen =
        Seam().ChooseOpenFiles(this, QtNameFilters(ParseDialogFilter(OpenDialogFilter)), LastOpenFile);
    if (chosen.isEmpty())
        return;
    const QString& first = chosen.first();
    LastOpenFile = first;
    OpenEdit->setText(FormatFileList(chosen));
    if (FolderEdit->text().isEmpty())
        FolderEdit->setText(first.left(first.lastIndexOf(PathDelimiter) + 1));
}

void TCliporaForm::OpenEditEnter()
{
    if (!OpenRadioButton->isChecked())
        SelectRadioButton(OpenRadioButton);
}

void TCliporaForm::PageEditEnter()
{
    if (!PageRadioButton->isChecked())
        SelectRadioButton(PageRadioButton);
}

namespace {

// Both radio buttons move the focus into their own edit; while the window is hidden (settings
// and clipboard at start) there is nothing to focus.
bool FocusEditOfSelected(const QWidget* window, const QRadioButton* button, QLineEdit* edit)
{
    if (!window->isVisible() || !button->isChecked() || !edit->isVisible() || !edit->isEnabled())
        return false;
    edit->setFocus(Qt::OtherFocusReason);
    return true;
}

void RadioButtonSelected(QWidget* window, QRadioButton* button, QLineEdit* edit)
{
    try {
        if (!FocusEditOfSelected(window, button, edit))
            return;
        // An arrow key selects the neighbouring radio button first and gives it the focus only
        // afterwards, which would take the focus back out of the edit; once that key is done the
        // edit takes it again.
        QTimer::singleShot(0, edit, [window, button, edit] {
            try {
                if (QApplication::focusWidget() == button)
                    FocusEditOfSelected(window, button, edit);
            } catch (...) {
                // A focus that cannot be moved is not worth a message.
            }
        });
    } catch (...) {
        // A focus that cannot be moved is not worth a message.
    }
}

}  // namespace

void TCliporaForm::OpenRadioButtonClick()
{
    RadioButtonSelected(this, OpenRadioButton, OpenEdit);
}

void TCliporaForm::PageRadioButtonClick()
{
    RadioButtonSelected(this, PageRadioButton, PageEdit);
}

void TCliporaForm::FolderButtonClick()
{
    QString folder = FolderEdit->text();
    // The sticks mounted at this moment: read as the dialog opens, never watched.
    const FolderPickerStart start = AskFolderPickerStart(*Environment.Volume, Environment.VolumeTimeLimit, folder);
    if (BrowseForFolder(Seam(), this, QStringLiteral("Select a Output folder"), folder, start))
        FolderEdit->setText(folder);
}

}  // namespace clipora
