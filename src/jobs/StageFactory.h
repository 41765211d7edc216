// The stage object for a typed order of the plan: each kind of order makes its kind of stage.
#pragma once

#include "stages/Stage.h"
#include "stages/StageOrder.h"

#include <memory>

namespace clipora {

std::unique_ptr<Stage> MakeStage(const StageContext& context, const StageOrder& order);

}  // namespace clipora
