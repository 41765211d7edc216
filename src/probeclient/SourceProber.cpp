#include "probeclient/SourceProber.h"

namespace clipora {

void SourceProber::Start(const QString& appFolder, const QString& path, std::chrono::milliseconds limit,
                         const QString& workingFolder)
{
    Ticket = Service->Ask(appFolder, path, limit, workingFolder,
                          [this](const std::optional<SourceStreams>& streams) { emit Answered(streams); });
}

}  // namespace clipora
