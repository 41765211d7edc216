// The real message boxes: captioned with the application title, the text as given, one OK button.
#include "app/QtDesktop.h"
#include "support/MessageBoxAnswer.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace clipora {
namespace {

struct SeenBox {
    QString Title;
    QString Text;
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

}  // namespace
}  // namespace clipora
