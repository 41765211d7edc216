// Choosing the input and the output: the open dialog, the folder picker, and the coupling of
// each radio button with its edit.
#include "app/CliporaForm.h"

#include "app/Desktop.h"
#include "app/DialogFilter.h"
#include "app/FolderBrowser.h"
#include "base/Text.h"

#include <QLineEdit>
#include <QRadioButton>

namespace clipora {

void TCliporaForm::OpenButtonClick()
{
    const std::optional<QString> chosen =
        Seam().ChooseOpenFile(this, QtNameFilters(ParseDialogFilter(OpenDialogFilter)), LastOpenFile);
    if (!chosen)
        return;
    LastOpenFile = *chosen;
    OpenEdit->setText(*chosen);
    if (FolderEdit->text().isEmpty())
        FolderEdit->setText(chosen->left(chosen->lastIndexOf(PathDelimiter) + 1));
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

// Both radio buttons move the focus into their own edit; while the window is hidden (settings
// and clipboard at start) there is nothing to focus.
static void FocusEditOfSelected(QWidget* window, QRadioButton* button, QLineEdit* edit)
{
    if (!window->isVisible())
        return;
    if (button->isChecked() && edit->isVisible() && edit->isEnabled())
        edit->setFocus(Qt::OtherFocusReason);
}

void TCliporaForm::OpenRadioButtonClick()
{
    FocusEditOfSelected(this, OpenRadioButton, OpenEdit);
}

void TCliporaForm::PageRadioButtonClick()
{
    FocusEditOfSelected(this, PageRadioButton, PageEdit);
}

void TCliporaForm::FolderButtonClick()
{
    QString folder = FolderEdit->text();
    if (BrowseForFolder(Seam(), this, QStringLiteral("Select a Output folder"), folder))
        FolderEdit->setText(folder);
}

}  // namespace clipora
