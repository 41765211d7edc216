// The real program asked from a terminal that has no display: help and version come on standard
// output with success, a mistake on standard error with failure, and no window is tried.
#include "support/QtPrinters.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct Answer {
    bool Finished = false;
    int ExitCode = -1;
    QString Out, Err;
};

Answer Ask(const QStringList& arguments)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CLIPORA_BIN_DIR "clipora"), arguments);
    Answer answer;
    answer.Finished = program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit;
    answer.ExitCode = program.exitCode();
    answer.Out = QString::fromLocal8Bit(program.readAllStandardOutput());
    answer.Err = QString::fromLocal8Bit(program.readAllStandardError());
    return answer;
}

TEST(TerminalAnswersTest, HelpAndVersionNeedNoDisplayAndAMistakeIsSaidOnStandardError)
{
    struct Case {
        QStringList Arguments;
        int ExitCode;
        QString OutStart;   // for a success, standard output begins with it
        QString Contains;   // standard output, or for a failure standard error, holds it
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: ", "--version"},
        {{"-h", "clip.mp4"}, 0, "Usage: ", "FILE|ADDRESS"},
        {{"--version"}, 0, "Clipora 1.0\n", "Clipora 1.0\n"},
        {{"--bogus"}, 2, "", "Unknown option 'bogus'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const Answer answer = Ask(c.Arguments);
        ASSERT_TRUE(answer.Finished);
        EXPECT_EQ(answer.ExitCode, c.ExitCode);
        if (c.ExitCode == 0) {
            EXPECT_TRUE(answer.Out.startsWith(c.OutStart)) << answer.Out.toStdString();
            EXPECT_TRUE(answer.Out.contains(c.Contains)) << answer.Out.toStdString();
            EXPECT_EQ(answer.Err, "");
        } else {
            EXPECT_EQ(answer.Out, "");
            EXPECT_TRUE(answer.Err.contains(c.Contains)) << answer.Err.toStdString();
        }
    }
}

}  // namespace
