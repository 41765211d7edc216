/*
 * Runs a program to its end and gathers its output, or one message saying why it failed.
 * RunToolQuietly leaves the judgement to its caller; RunTool wraps it and adds the message to the
 * test as a failure.
 */
#include "support/ToolRun.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace clipora::test {

ToolRun RunToolQuietly(const QString& program, const QStringList& arguments, int timeoutMs)
{
    ToolRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    const QString command = program + " " + arguments.join(' ');
    // The limit counts for starting and for finishing separately, so a call can last longer than
    // timeoutMs.
    if (!process.waitForStarted(timeoutMs)) {
        run.Failure = command + ": cannot start: " + process.errorString();
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to be reaped before QProcess is destroyed.
        process.waitForFinished(5000);
        run.Failure = command + QStringLiteral(": still running after %1 ms").arg(timeoutMs);
        return run;
    }
    run.Output = process.readAllStandardOutput();
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    // Checked first, because the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit)
        run.Failure = command + ": crashed: " + errors;
    else if (process.exitCode() != 0)
        run.Failure = command + QStringLiteral(": exit code %1: ").arg(process.exitCode()) + errors;
    run.Succeeded = run.Failure.isEmpty();
    return run;
}

std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments, int timeoutMs)
{
    ToolRun run = RunToolQuietly(program, arguments, timeoutMs);
    if (!run.Succeeded) {
        ADD_FAILURE() << run.Failure.toStdString();
        return std::nullopt;
    }
    // A member of a local is not moved by itself on return.
    return std::move(run.Output);
}

}  // namespace clipora::test
