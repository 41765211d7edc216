#include "jobs/SourceProber.h"

namespace clipora {

namespace {

// The prober's answer is a few hundred bytes; a tool that talks without end is not it.
constexpr qsizetype ProbeAnswerLimit = 1 << 20;

}  // namespace

bool SourceProber::Start(const QString& appFolder, const QString& path, std::chrono::milliseconds limit,
                         const QString& workingFolder)
{
    Bytes.clear();
    Tool = std::make_unique<ToolRun>();
    Tool->Stdout = [this](const QByteArray& bytes) {
        if (Bytes.size() < ProbeAnswerLimit)
            Bytes += bytes;
    };
    connect(Tool.get(), &ToolRun::Finished, this,
            [this](const HelperToolResult& run) {
                Tool.reset();
                std::optional<SourceStreams> streams;
                if (run.End == HelperToolEnd::Exited && run.ExitCode == 0)
                    streams = ParseProbeOutput(Bytes);
                emit Answered(streams);
            },
            Qt::QueuedConnection);
    ChildOptions options;
    options.WorkingFolder = workingFolder;
    if (Tool->Start(ProbeCommand(appFolder, path), {limit, {}}, options))
        return true;
    Tool.reset();
    return false;
}

}  // namespace clipora
