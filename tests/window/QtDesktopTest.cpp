// The real message boxes: captioned with the application title, the text as given, one OK button.
#include "app/QtDesktop.h"
#include "support/MessageBoxAnswer.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <optional>

namespace clipora {
namespace {

struct SeenBox {
    QString Title;
    QString Text;
    Qt::TextFormat Format = Qt::AutoText;
    int Buttons = 0;
    bool Ok = false;
};

TEST(QtDesktopTest, BoxesAreCaptionedWithTheApplicationTitleAndHaveOneOkButton)
{
    QtDesktop desktop;
    for (bool error : {false, true}) {
        SeenBox seen;
        const test::MessageBoxAnswer answer([&seen](QMessageBox& box) {
            seen.Title = box.windowTitle();
            seen.Text = box.text();
            seen.Buttons = static_cast<int>(box.buttons().size());
            QAbstractButton* ok = box.button(QMessageBox::Ok);
            seen.Ok = ok != nullptr;
            if (ok)
                ok->click();
        });
        if (error)
            desktop.ReportError(nullptr, "I/O error");
        else
            desktop.ShowMessage(nullptr, "Please input the output folder.");
        EXPECT_EQ(answer.Answered(), 1);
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
        const test::MessageBoxAnswer answer([&seen](QMessageBox& box) {
            seen.Text = box.text();
            seen.Format = box.textFormat();
            box.button(QMessageBox::Ok)->click();
        });
        if (error)
            desktop.ReportError(nullptr, text);
        else
            desktop.ShowMessage(nullptr, text);
        EXPECT_EQ(answer.Answered(), 1);
        EXPECT_EQ(seen.Text, text);
        EXPECT_EQ(seen.Format, Qt::PlainText) << (error ? "error report" : "message");
    }
}

// The offer to fetch a current yt-dlp: a question with Yes and No, Yes the default, whose answer is
// the button pressed; a box closed without an answer counts as No.
TEST(QtDesktopTest, AQuestionHasYesAndNoWithYesTheDefaultAndGivesTheButtonPressed)
{
    const QString text = QStringLiteral("Download the current yt-dlp from its publisher <now>?");
    struct Case {
        const char* Name;
        std::optional<QMessageBox::StandardButton> Press;   // nothing: the box is closed
        bool Expected;
    };
    const Case cases[] = {
        {"Yes", QMessageBox::Yes, true},
        {"No", QMessageBox::No, false},
        {"closed", std::nullopt, false},
    };
    QtDesktop desktop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SeenBox seen;
        QAbstractButton* defaultButton = nullptr;
        QAbstractButton* yes = nullptr;
        const test::MessageBoxAnswer answer([&](QMessageBox& box) {
            seen.Title = box.windowTitle();
            seen.Text = box.text();
            seen.Format = box.textFormat();
            seen.Buttons = static_cast<int>(box.buttons().size());
            defaultButton = box.defaultButton();
            yes = box.button(QMessageBox::Yes);
            if (c.Press)
                box.button(*c.Press)->click();
            else
                box.reject();
        });
        EXPECT_EQ(desktop.AskQuestion(nullptr, text, true), c.Expected);
        EXPECT_EQ(answer.Answered(), 1);
        EXPECT_EQ(seen.Title, "Clipora");
        EXPECT_EQ(seen.Text, text);
        EXPECT_EQ(seen.Format, Qt::PlainText);
        EXPECT_EQ(seen.Buttons, 2);
        ASSERT_NE(yes, nullptr);
        EXPECT_EQ(defaultButton, yes);
    }
}

}  // namespace
}  // namespace clipora
