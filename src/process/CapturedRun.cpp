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
    HelperToolCallbacks callbacks;
    callbacks.Stdout = [&captured](const QByteArray& bytes) { Keep(captured.Stdout, bytes); };
    callbacks.Stderr = [&captured](const QByteArray& bytes) { Keep(captured.Stderr, bytes); };
    callbacks.Idle = idle;
    captured.Run = RunHelperTool(argv, {timeLimit, std::chrono::milliseconds{0}}, callbacks);
    return captured;
}

}  // namespace clipora
