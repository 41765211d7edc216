// Answers the real message boxes a test opens. While it lives it looks every few milliseconds for
// an open QMessageBox, hands it to the test's `look` and then makes sure the box closes: a check
// that fails inside `look`, or a `look` that leaves the box open, still ends the box's event loop,
// so the test goes on and fails at once instead of hanging until ctest's time-out.
#pragma once

#include <QTimer>
#include <functional>

class QMessageBox;

namespace clipora::test {

class MessageBoxAnswer {
public:
    explicit MessageBoxAnswer(std::function<void(QMessageBox&)> look);
    MessageBoxAnswer(const MessageBoxAnswer&) = delete;
    MessageBoxAnswer& operator=(const MessageBoxAnswer&) = delete;

    // How many boxes were answered so far.
    int Answered() const { return Count; }

private:
    void LookForBox();

    std::function<void(QMessageBox&)> Look;
    QTimer Poll;
    int Count = 0;
};

}  // namespace clipora::test
