#include "stages/ToolSurveyStage.h"

#include "ytdlp/ToolFolderTrust.h"

namespace clipora {

ToolSurveyStage::ToolSurveyStage(const StageContext& context) : Stage(StageKind::ToolSurvey, context) {}

ToolSurveyStage::~ToolSurveyStage()
{
    Release();
}

ToolPlaces ToolSurveyStage::Places(const JobEnvironment& environment)
{
    return {environment.AppFolder, environment.OwnToolFolder, environment.YtDlpSearchPath};
}

void ToolSurveyStage::Start()
{
    const ToolPlaces places = Places(Context.Environment);
    const std::shared_ptr<YtDlpFactsCache> cache = Context.Environment.YtDlpFactsStore;
    Work = std::make_unique<WorkerStep>();
    Work->Run<ToolSurvey>(
        [places, cache](const std::atomic<bool>& cancelled, const WorkerStep::Post&) {
            return SurveyTools(places, *cache, cancelled);
        },
        // Taken once the worker's own handler is over: the stage's end joins the worker.
        [this](const ToolSurvey& survey) {
            QMetaObject::invokeMethod(this, [this, survey] { Surveyed(survey); }, Qt::QueuedConnection);
        });
}

void ToolSurveyStage::Release()
{
    Work.reset();
}

void ToolSurveyStage::Surveyed(const ToolSurvey& survey)
{
    if (IsOver())
        return;
    const JobEnvironment& environment = Context.Environment;
    const ToolUpdateChoice& choice = Context.Request.ToolUpdates;
    // Another user could put a program into our own folder: its copies are not run, and nothing is
    // fetched there.
    if (!survey.RefusedOwnFolder.isEmpty())
        Context.Log.Append(UntrustedToolFolderLine(survey.RefusedOwnFolder));
    ToolUpdateSituation situation;
    situation.YtDlp = survey.YtDlp;
    situation.Release = survey.Facts.Release;
    situation.UpdateRemembered = choice.UpdateRemembered;
    situation.AskedThisRun = choice.AskedThisRun;
    situation.OwnCopyChecked = survey.OwnYtDlpChecked;
    situation.Now = environment.Now();
    StageResult result = NewResult();
    result.Succeeded = true;
    result.Tools = survey;
    // Without a folder of our own there is nowhere to put a fetched copy.
    result.UpdateStep = environment.OwnToolFolder.isEmpty() || !survey.RefusedOwnFolder.isEmpty()
                            ? ToolUpdateStep::None
                            : DecideToolUpdate(situation);
    Finish(result);
}

}  // namespace clipora
