// The window's log as a job's log operations leave it, heard through their signals: a line
// appended, the last one replaced (nothing to replace while the log is empty), a last line made
// sure of. For the tests that hear a job, its log or a row of jobs without a window. Header only,
// so that test programs without the window's support library use it too.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace clipora::test {

struct WindowLog {
    void Append(const QString& line) { Lines << line; }
    void ReplaceLast(const QString& line)
    {
        if (!Lines.isEmpty())
            Lines.last() = line;
    }
    void EnsureLine()
    {
        if (Lines.isEmpty())
            Lines << QString();
    }

    // Hears `sender`'s three log signals for as long as both live.
    template <typename Sender>
    void Hear(Sender* sender, void (Sender::*appended)(const QString&), void (Sender::*lastReplaced)(const QString&),
              void (Sender::*lineEnsured)())
    {
        QObject::connect(sender, appended, &Context, [this](const QString& line) { Append(line); });
        QObject::connect(sender, lastReplaced, &Context, [this](const QString& line) { ReplaceLast(line); });
        QObject::connect(sender, lineEnsured, &Context, [this] { EnsureLine(); });
    }

    QStringList Lines;
    // The connections go with the log.
    QObject Context;
};

}  // namespace clipora::test
