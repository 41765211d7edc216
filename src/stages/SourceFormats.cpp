#include "stages/SourceFormats.h"

#include "media/InputFormats.h"

namespace clipora {

QString SourceFormatsOf(const StageContext& context, const QString& source)
{
    const InputOrigin origin = context.Request.PageInput      ? InputOrigin::Download
                               : context.Folder.Holds(source) ? InputOrigin::OwnFile
                                                              : InputOrigin::UserFile;
    return InputFormats(origin, source);
}

}  // namespace clipora
