// Current yt-dlp and deno of Clipora's own fetched from their publishers and checked, on a worker
// thread, with the fetch's lines in the log; the tools there are afterwards, new or old, are the
// stage's result.
#pragma once

#include "base/WorkerStep.h"
#include "stages/Stage.h"
#include "stages/StageOrder.h"

#include <memory>

namespace clipora {

class ToolFetchStage final : public Stage {
    Q_OBJECT

public:
    ToolFetchStage(const StageContext& context, const ToolFetchOrder& order);
    ~ToolFetchStage() override;

private:
    void Start() override;
    void Release() override;

    ToolSurvey Before;
    std::unique_ptr<WorkerStep> Work;
};

}  // namespace clipora
