/*
 * Hands one question to the shared service and emits its answer as a signal.
 */
#include "probeclient/SourceProber.h"

namespace clipora {

void SourceProber::Start(const QString& appFolder, const QString& path, const QString& formats,
                         std::chrono::milliseconds limit, const QString& workingFolder)
{
    // Assigning over a ticket still held gives up its earlier question.
    Ticket = Service->Ask(appFolder, path, formats, limit, workingFolder,
                          [this](const std::optional<SourceStreams>& streams) { emit Answered(streams); });
}

}  // namespace clipora
