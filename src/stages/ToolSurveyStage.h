// The tools of a page of today: which yt-dlp and deno there are and what that yt-dlp says about
// itself, found on a worker thread (the survey runs yt-dlp), and whether current ones of Clipora's
// own are to be offered, fetched at once or not at all.
#pragma once

#include "base/WorkerStep.h"
#include "stages/Stage.h"

#include <memory>

namespace clipora {

class ToolSurveyStage final : public Stage {
    Q_OBJECT

public:
    explicit ToolSurveyStage(const StageContext& context);
    ~ToolSurveyStage() override;

    // Where the tools are looked for.
    static ToolPlaces Places(const JobEnvironment& environment);

private:
    void Start() override;
    void Release() override;
    void Surveyed(const ToolSurvey& survey);

    std::unique_ptr<WorkerStep> Work;
};

}  // namespace clipora
