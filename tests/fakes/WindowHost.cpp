// window_host: the real window in a process of its own, for tests that end that process from
// outside (signals, a kill) in the middle of a job. It runs a local job with the tools of a test's
// program folder, answers the program's signals as the program does, and waits to be ended.
// Usage: window_host <program folder ending in "/"> <input file> <output folder>
#include "app/CliporaForm.h"
#include "app/TerminationSignals.h"
#include "support/FakeDesktop.h"
#include "support/ToolFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fputs("usage: window_host <program folder/> <input file> <output folder>\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    clipora::test::FakeDesktop desktop;
    clipora::FormEnvironment environment;
    environment.DesktopSeam = &desktop;
    environment.AppFolder = QString::fromLocal8Bit(argv[1]);
    for (clipora::BuildCheck& check : environment.Tools.Checks)
        check.Expected = clipora::test::CheckBytesOf(environment.AppFolder + check.FileName);
    clipora::TCliporaForm form(environment);
    if (!clipora::EndOnTerminationSignals(form))
        return 3;

    form.OpenRadioButton->setChecked(true);
    form.OpenEdit->setText(QString::fromLocal8Bit(argv[2]));
    form.FolderEdit->setText(QString::fromLocal8Bit(argv[3]));
    QTimer::singleShot(0, &form, [&form] { form.ConvertButton->click(); });
    return QApplication::exec();
}
