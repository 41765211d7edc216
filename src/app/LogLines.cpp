#include "app/LogLines.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace clipora {

// A line break inside a line would split it into two paragraphs of the view and put the view out
// of step with the list; shown as a soft break it stays one line.
static QString ViewText(QString line)
{
    return line.replace('\n', QChar::LineSeparator).replace('\r', QChar::LineSeparator);
}

LogLines::LogLines(QPlainTextEdit* view) : View(view) {}

void LogLines::Append(const QString& line)
{
    Items.append(line);
    if (!View)
        return;
    QTextCursor cursor(View->document());
    cursor.movePosition(QTextCursor::End);
    if (Items.size() > 1)
        cursor.insertBlock();
    cursor.insertText(ViewText(line));
    ShowLastLine();
}

void LogLines::ReplaceLast(const QString& line)
{
    if (Items.isEmpty())
        return;
    Items.last() = line;
    if (!View)
        return;
    QTextCursor cursor(View->document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(ViewText(line));
    ShowLastLine();
}

// The lines are written through a cursor of their own, which the view does not follow; without
// this the closing line or a failure would sit below the visible rows with no scroll bar to hint
// at it. The hidden scroll bar still moves, so the wheel and the keys can take the view back up
// until the next line comes.
void LogLines::ShowLastLine()
{
    QScrollBar* bar = View->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void LogLines::EnsureLastLine()
{
    if (Items.isEmpty())
        Append(QString());
}

void LogLines::CaretToEnd()
{
    if (!View)
        return;
    QTextCursor cursor = View->textCursor();
    cursor.movePosition(QTextCursor::End);
    View->setTextCursor(cursor);
}

void LogLines::Clear()
{
    Items.clear();
    if (View)
        View->clear();
}

}  // namespace clipora
