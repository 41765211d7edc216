// What jobs said through their signals, as the window would show it: the log, the
// messages and errors they asked to show, the shares done and the ends. It hears one job, or each
// job of a row, whose lines then stand in one log as the window's would. Header only, so that test
// programs without the window's support library use it too.
#pragma once

#include "jobs/Job.h"
#include "support/WindowLog.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

namespace clipora::test {

struct JobRecord {
    // For as long as both live.
    void Hear(Job& job)
    {
        Log.Hear(&job, &Job::LogAppended, &Job::LogLastReplaced, &Job::LogLineEnsured);
        QObject::connect(&job, &Job::ProgressShown, &Log.Context,
                         [this](int percent) { Percents << percent; });
        QObject::connect(&job, &Job::MessageRequested, &Log.Context,
                         [this](const QString& text) { Messages << text; });
        QObject::connect(&job, &Job::ErrorReported, &Log.Context,
                         [this](const QString& text) { Errors << text; });
        QObject::connect(&job, &Job::Finished, &Log.Context,
                         [this](JobOutcome outcome, const QString& output) { Ends.append({outcome, output}); });
    }

    // Forgets what was said so far; the jobs are still heard.
    void Clear()
    {
        Log.Lines.clear();
        Messages.clear();
        Errors.clear();
        Percents.clear();
        Ends.clear();
    }

    WindowLog Log;
    QStringList Messages;
    QStringList Errors;
    QList<int> Percents;
    QList<std::pair<JobOutcome, QString>> Ends;
};

}  // namespace clipora::test
