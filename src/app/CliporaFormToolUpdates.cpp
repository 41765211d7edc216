// Clipora's own yt-dlp and deno as the window sees them: the job is told at the click what the user
// said before, and asks the user through the window, once per program run, whether to fetch them.
#include "app/CliporaForm.h"

#include "app/Desktop.h"
#include "app/SettingsLocation.h"

namespace clipora {

ToolUpdateChoice TCliporaForm::ToolUpdatesNow() const
{
    ToolUpdateChoice choice;
    choice.UpdateRemembered = ToolSettings.UpdateRemembered;
    choice.AskedThisRun = ToolOfferShown;
    choice.Releases = ToolSettings.Releases;
    choice.DenoReleases = ToolSettings.DenoReleases;
    return choice;
}

void TCliporaForm::OfferToolUpdate(const QString& text, bool* accepted)
{
    ToolOfferShown = true;
    *accepted = Seam().AskQuestion(this, text, true);
    if (!*accepted)
        return;
    ToolSettings.UpdateRemembered = true;
    try {
        MakeSettingsFolder(SettingsFile);
        RememberYtDlpUpdates(SettingsFile);
    } catch (const std::exception&) {
        // The Yes holds for this run all the same; the next start asks again.
    }
}

}  // namespace clipora
