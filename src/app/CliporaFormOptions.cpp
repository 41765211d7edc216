// The Options button: the sound, subtitle and cookie choices live in the settings file alone, so a job
// started later reads them from there and nothing else holds a copy that could go stale.
#include "app/CliporaForm.h"

#include "app/Desktop.h"
#include "app/OptionsDialog.h"
#include "app/SettingsLocation.h"

#include <stdexcept>

namespace clipora {

void TCliporaForm::OptionsButtonClick()
{
    OptionsDialog dialog(ReadMediaOptions(SettingsFile), ReadCookieSource(SettingsFile), Seam(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        MakeSettingsFolder(SettingsFile);
        WriteOptions(SettingsFile, dialog.Options(), dialog.Cookies());
    } catch (const std::exception& error) {
        // Unlike the window's own settings, written at its end, these were chosen just now: the
        // user is told that they did not stay.
        Seam().ReportError(this, QString::fromStdString(error.what()));
    }
}

}  // namespace clipora
