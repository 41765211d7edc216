// Runs a program to its end, as the end-to-end tests run ffmpeg and ffprobe.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace clipora::test {

struct ToolRun {
    bool Succeeded = false;   // ran, ended by itself within the time, exit code 0
    QByteArray Output;        // standard output
    QString Failure;          // what went wrong, with the command and its standard error
};

// Runs `program` with `arguments` and waits at most `timeoutMs` for its end (a program still
// running then is killed).
ToolRun RunToolQuietly(const QString& program, const QStringList& arguments, int timeoutMs = 120000);

// The same; a failure is added to the test and gives no output.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000);

}  // namespace clipora::test
