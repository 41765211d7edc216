// Which of FFmpeg's readers may open a stage's source (media/InputFormats.h), from where it comes:
// every source of a page's job is a download; a local job's is the user's own file, or the AVI
// MEncoder made of it in the job's own folder.
#pragma once

#include "stages/Stage.h"

#include <QString>
#include <optional>

namespace clipora {

// The readers the prober may open a stage's source with.
QString ProberFormatsOf(const StageContext& context, const QString& source);
// The readers FFmpeg may open it with, once the prober said what it is (`probed`).
QString ConverterFormatsOf(const StageContext& context, const QString& source,
                           const std::optional<SourceStreams>& probed);

}  // namespace clipora
