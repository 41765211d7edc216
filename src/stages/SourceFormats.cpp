/*
 * Derives a source's origin from the job's request and folder, and asks for the prober's or the
 * converter's readers by it.
 */
#include "stages/SourceFormats.h"

#include "media/InputFormats.h"

namespace clipora {

namespace {

InputOrigin OriginOf(const StageContext& context, const QString& source)
{
    // The page is tested first: a download lying in the job's folder must not count as OwnFile.
    return context.Request.PageInput      ? InputOrigin::Download
           : context.Folder.Holds(source) ? InputOrigin::OwnFile
                                          : InputOrigin::UserFile;
}

}  // namespace

QString ProberFormatsOf(const StageContext& context, const QString& source)
{
    return ProberFormats(OriginOf(context, source), source);
}

QString ConverterFormatsOf(const StageContext& context, const QString& source,
                           const std::optional<SourceStreams>& probed)
{
    return ConverterFormats(OriginOf(context, source), source, probed);
}

}  // namespace clipora
