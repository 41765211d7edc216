// The log: lines as the truth, the view mirroring them, and rewriting the last line without
// touching the rest of the view.
#include "app/LogLines.h"
#include "support/QtPrinters.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace clipora {
namespace {

TEST(LogLinesTest, OperationsKeepListAndViewInStep)
{
    QPlainTextEdit view;
    LogLines log(&view);
    log.ReplaceLast("ignored on an empty log");
    EXPECT_EQ(log.Count(), 0);
    log.EnsureLastLine();
    EXPECT_EQ(log.Lines(), QStringList{""});
    log.EnsureLastLine();
    EXPECT_EQ(log.Count(), 1);
    log.ReplaceLast("Read bytes: 0kb ...");
    log.Append("Start convert video ...");
    log.Append("");
    log.ReplaceLast("Converting flash video format (42%)");
    const QStringList expected = {"Read bytes: 0kb ...", "Start convert video ...", "Converting flash video format (42%)"};
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(view.toPlainText(), expected.join('\n'));
    EXPECT_EQ(view.document()->blockCount(), 3);
    log.CaretToEnd();
    EXPECT_EQ(view.textCursor().position(), log.Text().size());
    EXPECT_FALSE(view.textCursor().hasSelection());
    log.Clear();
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
    const int revision = first.revision();
    for (int i = 0; i < 200; ++i)
        log.ReplaceLast(QString("Converting video format %1kb").arg(i));
    EXPECT_EQ(view.document()->firstBlock().revision(), revision);
    EXPECT_EQ(view.document()->blockCount(), 500);
    EXPECT_EQ(view.document()->lastBlock().text(), "Converting video format 199kb");
}

TEST(LogLinesTest, ALineHoldingALineBreakStaysOneLineInTheView)
{
    QPlainTextEdit view;
    LogLines log(&view);
    log.Append("Output video file: /odd\nname.mp4");
    log.Append("next");
    EXPECT_EQ(view.document()->blockCount(), 2);
    EXPECT_EQ(log.Count(), 2);
}

}  // namespace
}  // namespace clipora
