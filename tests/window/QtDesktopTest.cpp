// The real message boxes: captioned with the application title, the text as given, one OK button.
#include "app/QtDesktop.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace clipora {
namespace {

struct SeenBox {
    QString Title;
    QString Text;
    Qt::TextFormat Format = Qt::AutoText;
    int Buttons = 0;
    bool Ok = false;
};

// Looks at the modal box once it is open and presses its OK button.
void AnswerNextBox(SeenBox& seen)
{
    QTimer::singleShot(50, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        seen.Format = box->textFormat();
        seen.Buttons = static_cast<int>(box->buttons().size());
        seen.Ok = box->button(QMessageBox::Ok) != nullptr;
        box->button(QMessageBox::Ok)->click();
    });
}

TEST(QtDesktopTest, BoxesAreCaptionedWithTheApplicationTitleAndHaveOneOkButton)
{
    QtDesktop desktop;
    for (bool error : {false, true}) {
        SeenBox seen;
        AnswerNextBox(seen);
        if (error)
            desktop.ReportError(nullptr, "I/O error");
        else
            desktop.ShowMessage(nullptr, "Please input the output folder.");
        EXPECT_EQ(seen.Title, "Clipora");
        EXPECT_EQ(seen.Text, error ? "I/O error" : "Please input the output folder.");
        EXPECT_EQ(seen.Buttons, 1);
        EXPECT_TRUE(seen.Ok);
    }
}

// A path or a page title may hold markup; the box must show it as it is, not in bold.
TEST(QtDesktopTest, BoxesShowTheirTextAsPlainText)
{
    const QString text = QStringLiteral("Local Video File \"/v/<b>clip</b>.avi\" not exists.");
    ASSERT_TRUE(Qt::mightBeRichText(text));
    QtDesktop desktop;
    for (bool error : {false, true}) {
        SeenBox seen;
        AnswerNextBox(seen);
        if (error)
            desktop.ReportError(nullptr, text);
        else
            desktop.ShowMessage(nullptr, text);
        EXPECT_EQ(seen.Text, text);
        EXPECT_EQ(seen.Format, Qt::PlainText) << (error ? "error report" : "message");
    }
}

}  // namespace
}  // namespace clipora
