// Which of FFmpeg's readers may open a stage's source (media/InputFormats.h), from where it comes:
// every source of a page's job is a download; a local job's is the user's own file, or the AVI
// MEncoder made of it in the job's own folder.
#pragma once

#include "stages/Stage.h"

#include <QString>

namespace clipora {

QString SourceFormatsOf(const StageContext& context, const QString& source);

}  // namespace clipora
