// The log: lines as the truth, the view mirroring them, and rewriting the last line without
// touching the rest of the view.
#include "app/LogLines.h"
#include "support/FormFixture.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace clipora {
namespace {

TEST(LogLinesTest, OperationsKeepListAndViewInStep)
{
    // The view is declared before the log that points to it, so it is destroyed after the log.
    QPlainTextEdit view;
    LogLines log(&view);
    log.ReplaceLast("ignored on an empty log");
    EXPECT_EQ(log.Count(), 0);
    // Adds an empty line only when the log has none; the second call below finds one and leaves
    // the count at 1.
    log.EnsureLastLine();
    EXPECT_EQ(log.Lines(), QStringList{""});
    log.EnsureLastLine();
    EXPECT_EQ(log.Count(), 1);
    // Fills the empty line made above. Two appends follow, and the last replacement overwrites
    // only the empty third line, which leaves exactly the three lines expected.
    log.ReplaceLast("Read bytes: 0kb ...");
    log.Append("Start convert video ...");
    log.Append("");
    log.ReplaceLast("Converting flash video format (42%)");
    const QStringList expected = {"Read bytes: 0kb ...", "Start convert video ...", "Converting flash video format (42%)"};
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(view.toPlainText(), expected.join('\n'));
    EXPECT_EQ(view.document()->blockCount(), 3);
    log.CaretToEnd();
    // The document counts one position for each break between blocks, just as the joined text has
    // one character there, so the caret at the end stands at the length of the text.
    EXPECT_EQ(view.textCursor().position(), log.Text().size());
    EXPECT_FALSE(view.textCursor().hasSelection());
    log.Clear();
    // The view alone can't show that the log is empty: its text is "" both for no lines and for
    // one empty line. The count tells them apart.
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(view.toPlainText(), "");
}

TEST(LogLinesTest, ReplacingTheLastLineLeavesEarlierBlocksAlone)
{
    QPlainTextEdit view;
    LogLines log(&view);
    for (int i = 0; i < 500; ++i)
        log.Append(QString("line %1").arg(i));
    const QTextBlock first = view.document()->firstBlock();
    // A block's revision changes when the block is edited, so it reveals a replacement that
    // rewrites the whole view, even if the text came out the same.
    const int revision = first.revision();
    for (int i = 0; i < 200; ++i)
        log.ReplaceLast(QString("Converting video format %1kb").arg(i));
    EXPECT_EQ(view.document()->firstBlock().revision(), revision);
    // Still 500 and not 700: the 200 replacements added no blocks, and the last one, for i = 199,
    // is what remains.
    EXPECT_EQ(view.document()->blockCount(), 500);
    EXPECT_EQ(view.document()->lastBlock().text(), "Converting video format 199kb");
}

TEST(LogLinesTest, ALineHoldingALineBreakStaysOneLineInTheView)
{
    QPlainTextEdit view;
    LogLines log(&view);
    // If the break inside the name split the line, the view would hold three blocks against two
    // entries in the list, and replacing the last line could then hit the wrong block.
    log.Append("Output video file: /odd\nname.mp4");
    log.Append("next");
    EXPECT_EQ(view.document()->blockCount(), 2);
    EXPECT_EQ(log.Count(), 2);
}

// The log of the shown window, which has room for a few lines only.
class LogViewTest : public test::FormFixture {
protected:
    // The base SetUp must run first, since Form is used right after it. The memo has to be visible
    // before the tests ask for positions in its viewport; if that fails, the fatal assertion keeps
    // the test body from running.
    void SetUp() override
    {
        FormFixture::SetUp();
        Form->show();
        ASSERT_TRUE(test::RunUntil([&] { return Form->LogMemo->isVisible(); }));
    }

    // Where the view shows `position` of the document, in the memo's viewport.
    QRect Shown(int position) const
    {
        // A separate cursor on the same document, never set on the memo, so measuring moves
        // neither the caret nor the scroll position that the tests are observing.
        QTextCursor cursor(Form->LogMemo->document());
        cursor.setPosition(position);
        return Form->LogMemo->cursorRect(cursor);
    }

    // The whole last line, all its wrapped rows, lies inside the viewport.
    bool LastLineInView() const
    {
        const QTextBlock last = Form->LogMemo->document()->lastBlock();
        const QRect area = Form->LogMemo->viewport()->rect();
        // length() includes the block separator, so the end of the text is at position + length -
        // 1: for "next" starting at 100 the length is 5 and the end is 104. With the first and the
        // last position both inside, the rows between them are too.
        return area.contains(Shown(last.position())) && area.contains(Shown(last.position() + last.length() - 1));
    }

    bool FirstLineInView() const { return Form->LogMemo->viewport()->rect().contains(Shown(0)); }

    // Sends press and release straight to the memo; both are handled before the call returns, so
    // the scroll position can be checked at once.
    void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(Form->LogMemo, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(Form->LogMemo, &release);
    }

    // Wheel events go to the viewport, the part of a scroll area that receives them. An angle
    // delta of 120 is one notch of a common wheel, and a positive value scrolls towards the
    // beginning.
    void WheelUp(int notches)
    {
        QWidget* viewport = Form->LogMemo->viewport();
        const QPointF at(20, 20);
        for (int i = 0; i < notches; ++i) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
        }
    }
};

TEST_F(LogViewTest, EveryAppendAndReplacementKeepsTheLastLineInView)
{
    LogLines& log = Form->Log;
    const QStringList job = {"Connecting to 127.0.0.1.", "Connected.", "Read bytes: 2kb / 4kb ...",
                             "Start convert video ...", "Converting flash video format (100%)",
                             "Start convert video ...", "Converting video format (100%)",
                             "Output video file: /home/user/videos/Some clip.mp4"};
    for (const QString& line : job) {
        log.Append(line);
        EXPECT_TRUE(LastLineInView()) << line.toStdString();
    }
    // Without this the checks above would prove nothing, because a log that fits the view shows
    // its last line without scrolling.
    ASSERT_FALSE(FirstLineInView()) << "the log must hold more lines than the view shows";
    for (int i = 0; i < 30; ++i) {
        log.Append(QString("line %1").arg(i));
        EXPECT_TRUE(LastLineInView()) << i;
    }
    // A replacement that wraps over several rows shows all of them.
    log.ReplaceLast("Can't create output file. " + QString("a long reason ").repeated(12));
    // Makes sure that the roughly 190 characters really wrap at the memo's width; on a single row
    // the next check would not cover wrapped text.
    ASSERT_GT(Form->LogMemo->document()->lastBlock().layout()->lineCount(), 1);
    EXPECT_TRUE(LastLineInView());
    log.ReplaceLast("short again");
    EXPECT_TRUE(LastLineInView());
    // Changes nothing here, as the log already has lines. The null string appended next becomes an
    // empty last line, which must be scrolled into view like any other.
    log.EnsureLastLine();
    log.Append(QString());
    EXPECT_TRUE(LastLineInView());
    // No scroll bar shows; the log looks like the memo of the layout.
    EXPECT_FALSE(Form->LogMemo->verticalScrollBar()->isVisible());
    EXPECT_FALSE(Form->LogMemo->horizontalScrollBar()->isVisible());
}

TEST_F(LogViewTest, TheUserScrollsBackWithTheWheelAndTheKeysAndTheNextLineBringsTheEndBack)
{
    LogLines& log = Form->Log;
    for (int i = 0; i < 40; ++i)
        log.Append(QString("line %1").arg(i));
    ASSERT_TRUE(LastLineInView());
    Form->LogMemo->setFocus();

    // Far enough to reach the first of 40 lines. The replacement that follows must bring the end
    // back although it adds no line.
    WheelUp(20);
    EXPECT_TRUE(FirstLineInView());
    EXPECT_FALSE(LastLineInView());
    log.ReplaceLast("Converting video format 12kb");
    EXPECT_TRUE(LastLineInView());

    // The scroll value at the end of the log, against which Page Up must show a smaller one.
    const int bottom = Form->LogMemo->verticalScrollBar()->value();
    Key(Qt::Key_PageUp);
    EXPECT_LT(Form->LogMemo->verticalScrollBar()->value(), bottom);
    Key(Qt::Key_Home);
    EXPECT_TRUE(FirstLineInView());
    Key(Qt::Key_End);
    EXPECT_TRUE(LastLineInView());
    // Leaves the end once more, so that the append below has to scroll; the assertion confirms
    // that it starts from there.
    Key(Qt::Key_Home);
    ASSERT_FALSE(LastLineInView());
    log.Append("next");
    EXPECT_TRUE(LastLineInView());
}

// A log with room to spare is shown from its first line: following the end never scrolls further
// than the end needs.
TEST_F(LogViewTest, ALogThatFitsIsShownWhole)
{
    LogLines& log = Form->Log;
    // Thirty lines scroll the view down first, so a scroll position left over after Clear() would
    // show up in the checks at the end.
    for (int i = 0; i < 30; ++i)
        log.Append(QString("line of the last job %1").arg(i));
    log.Clear();
    log.Append("Start convert video ...");
    log.Append("");
    for (int percent : {0, 12, 57, 100})
        log.ReplaceLast(QString("Converting flash video format (%1%)").arg(percent));
    log.Append("Start convert video ...");
    // The first replacement overwrites the second "Start convert video ..." line, as nothing was
    // appended after it. The log therefore ends with four lines, few enough for the memo to show
    // whole.
    for (int size : {0, 256, 1024})
        log.ReplaceLast(QString("Converting video format %1kb").arg(size));
    log.ReplaceLast("Converting video format (100%)");
    log.Append("Output video file: /home/user/videos/clip.mp4");
    // Lets the event loop run for a while, so that a scroll or layout update delivered late would
    // still be caught by the checks below.
    test::RunFor(100);
    EXPECT_TRUE(FirstLineInView()) << Form->LogMemo->verticalScrollBar()->value();
    EXPECT_TRUE(LastLineInView());
}

}  // namespace
}  // namespace clipora
