// One short run of an outside tool (a version question, a signature check) with both of its
// output streams kept, under a time limit, from any thread.
#pragma once

#include "process/HelperTool.h"

#include <QByteArray>
#include <QStringList>
#include <chrono>
#include <functional>

namespace clipora {

struct CapturedRun {
    HelperToolResult Run;
    QByteArray Stdout;   // at most CapturedOutputLimit bytes of each stream are kept
    QByteArray Stderr;

    bool Succeeded() const { return Run.End == HelperToolEnd::Exited && Run.ExitCode == 0; }
};

inline constexpr qsizetype CapturedOutputLimit = 1024 * 1024;

// Runs argv to its end, or kills it after `timeLimit`. `idle` is called between reads (at least
// every 20 ms); when it throws, the tool is killed and the exception goes on to the caller.
CapturedRun RunCaptured(const QStringList& argv, std::chrono::milliseconds timeLimit,
                        const std::function<void()>& idle = {});

}  // namespace clipora
