#include "process/CapturedRun.h"

namespace clipora {

namespace {

void Keep(QByteArray& kept, const QByteArray& bytes)
{
    kept.append(bytes.left(CapturedOutputLimit - kept.size()));
}

}  // namespace

CapturedRun RunCaptured(const QStringList& argv, std::chrono::milliseconds timeLimit, const std::function<void()>& idle)
{
    CapturedRun captured;
    ConverterProcess process;
    HelperToolCallbacks callbacks;
    callbacks.Stdout = [&captured](const QByteArray& bytes) { Keep(captured.Stdout, bytes); };
    callbacks.Stderr = [&captured](const QByteArray& bytes) { Keep(captured.Stderr, bytes); };
    callbacks.Idle = idle;
    try {
        captured.Run = RunHelperTool(argv, {timeLimit, std::chrono::milliseconds{0}}, callbacks, process);
    } catch (...) {
        // The run is over for its caller, so the tool must not go on alone.
        if (!process.IsNull())
            process.Terminate(1);
        throw;
    }
    return captured;
}

}  // namespace clipora
