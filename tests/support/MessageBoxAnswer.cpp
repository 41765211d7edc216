/*
 * Polls with a timer that also fires inside a message box's own event loop, so a box can be
 * answered while the test is blocked in it. LookForBox finds a box, pauses the polling, runs
 * `look`, closes what was left open and polls again.
 */
#include "support/MessageBoxAnswer.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <gtest/gtest.h>

namespace clipora::test {

namespace {

QMessageBox* OpenBox()
{
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        return box;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

}  // namespace

MessageBoxAnswer::MessageBoxAnswer(std::function<void(QMessageBox&)> look) : Look(std::move(look))
{
    QObject::connect(&Poll, &QTimer::timeout, [this] { LookForBox(); });
    Poll.start(10);
}

void MessageBoxAnswer::LookForBox()
{
    // `look` may delete the box; the QPointer then turns null, and the check after the call does
    // not touch freed memory.
    QPointer<QMessageBox> box = OpenBox();
    if (!box)
        return;
    // Not again for this box while `look` runs, even if it runs the event loop.
    Poll.stop();
    ++Count;
    Look(*box);
    if (box && box->isVisible()) {
        ADD_FAILURE() << "the message box \"" << box->text().toStdString() << "\" was left open; closing it";
        box->done(QMessageBox::Cancel);
    }
    Poll.start();
}

}  // namespace clipora::test
