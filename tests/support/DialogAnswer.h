// Answers the real modal dialogs a test opens, as MessageBoxAnswer answers message boxes: while it
// lives it looks every few milliseconds for an open dialog, hands it to the test's `look` and then
// makes sure the dialog closes, so a failing check inside `look` fails the test instead of hanging
// it.
#pragma once

#include <QTimer>
#include <functional>

class QDialog;

namespace clipora::test {

class DialogAnswer {
public:
    explicit DialogAnswer(std::function<void(QDialog&)> look);
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;

    // How many dialogs were answered so far.
    int Answered() const { return Count; }

private:
    void LookForDialog();

    std::function<void(QDialog&)> Look;
    QTimer Poll;
    int Count = 0;
};

}  // namespace clipora::test
