#include "jobs/StageFactory.h"

#include "stages/MencoderStage.h"
#include "stages/Mp3AudioStage.h"
#include "stages/PageFetchStage.h"
#include "stages/PictureStage.h"
#include "stages/ProbeStage.h"
#include "stages/PspVideoStage.h"
#include "stages/StreamDownloadStage.h"
#include "stages/ToolFetchStage.h"
#include "stages/ToolSurveyStage.h"
#include "stages/YtDlpStage.h"

namespace clipora {

namespace {

std::unique_ptr<Stage> Made(const StageContext& context, const PageFetchOrder& order)
{
    return std::make_unique<PageFetchStage>(context, order);
}

std::unique_ptr<Stage> Made(const StageContext& context, const StreamDownloadOrder& order)
{
    return std::make_unique<StreamDownloadStage>(context, order);
}

std::unique_ptr<Stage> Made(const StageContext& context, const ToolSurveyOrder&)
{
    return std::make_unique<ToolSurveyStage>(context);
}

std::unique_ptr<Stage> Made(const StageContext& context, const ToolFetchOrder& order)
{
    return std::make_unique<ToolFetchStage>(context, order);
}

std::unique_ptr<Stage> Made(const StageContext& context, const YtDlpOrder& order)
{
    return std::make_unique<YtDlpStage>(context, order);
}

std::unique_ptr<Stage> Made(const StageContext& context, const ProbeOrder& order)
{
    return std::make_unique<ProbeStage>(context, order);
}

std::unique_ptr<Stage> Made(const StageContext& context, const MencoderOrder& order)
{
    return std::make_unique<MencoderStage>(context, order);
}

std::unique_ptr<Stage> Made(const StageContext& context, const PspVideoOrder& order)
{
    return std::make_unique<PspVideoStage>(context, order);
}

std::unique_ptr<Stage> Made(const StageContext& context, const Mp3Order& order)
{
    return std::make_unique<Mp3AudioStage>(context, order);
}

std::unique_ptr<Stage> Made(const StageContext& context, const PictureOrder& order)
{
    return std::make_unique<PictureStage>(context, order);
}

}  // namespace

std::unique_ptr<Stage> MakeStage(const StageContext& context, const StageOrder& order)
{
    return std::visit([&context](const auto& typed) { return Made(context, typed); }, order);
}

}  // namespace clipora
