// The log as a job writes it: the window's four log operations, heard through signals, and what the
// job's stages need to know of what they wrote (the last line, whether the job wrote any).
#pragma once

#include <QObject>
#include <QString>

namespace clipora {

class JobLog : public QObject {
    Q_OBJECT

public:
    void Append(const QString& line);
    void ReplaceLast(const QString& line);
    void EnsureLastLine();
    // A line said while a converter's progress line is the last one: it goes above that line, which
    // the progress goes on replacing.
    void TellAboveLast(const QString& line);
    // The share done of the running stage or transfer, -1 when not known.
    void ShowProgress(int percent);

    // A page job's step ends with an empty line; it is held back until the first converter's start
    // line, or the job's end, releases it.
    void HoldBlankLine() { BlankHeld = true; }
    void ReleaseBlankLine();
    // A stopped job's own lines end it instead.
    void DropBlankLine() { BlankHeld = false; }

    const QString& LastLine() const { return Last; }
    // The job has written a line of its own.
    bool Written() const { return AnyWritten; }
    // A new job begins: nothing of it is written yet.
    void Restart();

signals:
    void Appended(const QString& line);
    void LastReplaced(const QString& line);
    void LineEnsured();
    void ProgressShown(int percent);

private:
    QString Last;
    bool AnyWritten = false;
    bool BlankHeld = false;
};

}  // namespace clipora
