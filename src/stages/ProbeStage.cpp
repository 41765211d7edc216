#include "stages/ProbeStage.h"

#include "stages/SourceFormats.h"

namespace clipora {

ProbeStage::ProbeStage(const StageContext& context, const ProbeOrder& order) : Stage(StageKind::Probe, context)
{
    Input = order.Source;
}

void ProbeStage::Start()
{
    const JobEnvironment& environment = Context.Environment;
    Prober = std::make_unique<SourceProber>(environment.Prober);
    // Queued: the answer may end the stage, and the prober with it. Without an answer the job
    // goes on as the source comes.
    connect(Prober.get(), &SourceProber::Answered, this, &ProbeStage::Answered, Qt::QueuedConnection);
    Prober->Start(environment.AppFolder, Input, ProberFormatsOf(Context, Input), environment.ProbeTimeLimit,
                  Context.Folder.WorkingFolder());
}

void ProbeStage::Release()
{
    Prober.reset();
}

void ProbeStage::Answered(const std::optional<SourceStreams>& streams)
{
    if (IsOver())
        return;
    StageResult result = NewResult();
    result.Succeeded = true;
    result.Streams = streams;
    Finish(result);
}

}  // namespace clipora
