// A child the test runs through the program's one child runner (ChildProcess): the fake converter's
// command line, the options the job starts a converter with, the child's end awaited, and the
// search path a child is given when there is no other. Header only, so that test programs without
// the window's support library use it too.
#pragma once

#include "process/ChildProcess.h"
#include "support/WaitUntil.h"

#include <QString>
#include <QStringList>

#include <string>
#include <unistd.h>

namespace clipora::test {

// The fake converter's command line with the plan passed as its first argument.
inline QStringList FakeCommand(const std::string& planPath, const QStringList& arguments = {})
{
    QStringList argv{QStringLiteral(CLIPORA_FAKE_CONVERTER), QString::fromStdString("--plan=" + planPath)};
    argv += arguments;
    return argv;
}

// How the job starts a converter: both streams in one pipe, a standard input that never ends.
inline ChildOptions ConverterOptions()
{
    ChildOptions options;
    options.MergedOutput = true;
    options.InputNeverEnds = true;
    return options;
}

// Waits for the child to end and returns its code, or StillActive when it never ended.
inline int WaitForExit(ChildProcess& child)
{
    WaitUntil([&] { return child.Exited(); });
    return child.Exited() ? child.ExitCode() : StillActive;
}

// The system's default path as the C library gives it to a shell without PATH; empty when it
// cannot be had.
inline QString SystemDefaultPath()
{
    char value[4096] = {};
    const std::size_t size = ::confstr(_CS_PATH, value, sizeof value);
    return size > 0 && size <= sizeof value ? QString::fromLocal8Bit(value) : QString();
}

}  // namespace clipora::test
