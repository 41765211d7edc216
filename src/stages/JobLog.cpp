/*
 * Passes each log operation on as a signal and keeps the last line, which TellAboveLast writes
 * again.
 */
#include "stages/JobLog.h"

#include <utility>

namespace clipora {

void JobLog::Append(const QString& line)
{
    Last = line;
    AnyWritten = true;
    emit Appended(line);
}

void JobLog::ReplaceLast(const QString& line)
{
    Last = line;
    AnyWritten = true;
    emit LastReplaced(line);
}

void JobLog::EnsureLastLine()
{
    emit LineEnsured();
}

void JobLog::TellAboveLast(const QString& line)
{
    // Copied, because ReplaceLast overwrites Last: with "40%" standing, telling "Note" leaves
    // "Note", then "40%".
    const QString last = Last;
    ReplaceLast(line);
    Append(last);
}

void JobLog::ShowProgress(int percent)
{
    emit ProgressShown(percent);
}

void JobLog::ReleaseBlankLine()
{
    // The flag falls with the first release, so a second one adds no line.
    if (std::exchange(BlankHeld, false))
        Append(QString());
}

void JobLog::Restart()
{
    Last.clear();
    AnyWritten = false;
    BlankHeld = false;
}

}  // namespace clipora
