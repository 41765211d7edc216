#include "tools/ToolSurvey.h"

#include "tools/UpdateOffer.h"
#include "ytdlp/ToolFolderTrust.h"

#include <stdexcept>

namespace clipora {

namespace {

std::optional<QDateTime> OwnCopyChecked(const FoundTool& tool)
{
    return tool.Origin == ToolOrigin::OwnCopy ? LastChecked(tool.Path) : std::nullopt;
}

}  // namespace

bool FactsNeeded(const FoundTool& ytDlp, const FoundTool& deno, bool canFetch)
{
    if (ytDlp.Origin == ToolOrigin::None)
        return false;
    return (canFetch && ytDlp.Origin != ToolOrigin::NextToProgram) || deno.Origin != ToolOrigin::None;
}

ToolSurvey SurveyTools(const ToolPlaces& places, YtDlpFactsCache& cache, const std::atomic<bool>& cancelled)
{
    ToolSurvey survey;
    const FolderTrust ownFolder =
        places.OwnToolFolder.isEmpty() ? FolderTrust::Missing : ToolFolderTrust(places.OwnToolFolder);
    const bool ownFolderUsable = !places.OwnToolFolder.isEmpty() &&
                                 (ownFolder == FolderTrust::Trusted || ownFolder == FolderTrust::Missing);
    if (ownFolder == FolderTrust::Untrusted)
        survey.RefusedOwnFolder = places.OwnToolFolder;
    const QString own = ownFolderUsable ? places.OwnToolFolder : QString();
    survey.YtDlp = LocateTool(QStringLiteral("yt-dlp"), places.AppFolder, own, places.SearchPath);
    survey.Deno = LocateTool(QStringLiteral("deno"), places.AppFolder, own, places.SearchPath);
    survey.OwnYtDlpChecked = OwnCopyChecked(survey.YtDlp);
    survey.OwnDenoChecked = OwnCopyChecked(survey.Deno);
    if (FactsNeeded(survey.YtDlp, survey.Deno, ownFolderUsable)) {
        survey.Facts = cache.Facts(survey.YtDlp.Path, [&cancelled] {
            if (cancelled)
                throw std::runtime_error("the survey was cancelled");
        });
    }
    return survey;
}

}  // namespace clipora
