// The log: a list of lines, which is the truth, mirrored into a read-only text view. Rewriting the
// last line touches only that line of the view, so progress updates stay cheap however long the
// log grows. Like a memo, the view shows the last line after every change at the end.
#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace clipora {

class LogLines {
public:
    explicit LogLines(QPlainTextEdit* view = nullptr);

    void Append(const QString& line);
    // Has no effect on a log without lines.
    void ReplaceLast(const QString& line);
    // Appends an empty line when the log has no lines.
    void EnsureLastLine();
    void CaretToEnd();
    void Clear();

    const QStringList& Lines() const { return Items; }
    int Count() const { return static_cast<int>(Items.size()); }
    QString Last() const { return Items.isEmpty() ? QString() : Items.last(); }
    // The whole text, lines joined with line breaks.
    QString Text() const { return Items.join('\n'); }

private:
    void ShowLastLine();

    QStringList Items;
    QPlainTextEdit* View;
};

}  // namespace clipora
