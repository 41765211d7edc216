#include "support/DialogAnswer.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <gtest/gtest.h>

namespace clipora::test {

DialogAnswer::DialogAnswer(std::function<void(QDialog&)> look) : Look(std::move(look))
{
    QObject::connect(&Poll, &QTimer::timeout, [this] { LookForDialog(); });
    Poll.start(10);
}

void DialogAnswer::LookForDialog()
{
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    // Not again for this dialog while `look` runs, even if it runs the event loop.
    Poll.stop();
    ++Count;
    Look(*dialog);
    if (dialog && dialog->isVisible()) {
        ADD_FAILURE() << "the dialog \"" << dialog->windowTitle().toStdString() << "\" was left open; closing it";
        dialog->reject();
    }
    Poll.start();
}

}  // namespace clipora::test
