// The sanitizer build's programs with a module opened late whose thread-local block lies 16 bytes
// into a page, where the sanitizer runtime's guess about glibc misreads it: LeakSanitizer gives its
// verdict at the exit instead of its tracer crashing, what only that block holds is no leak, and a
// block nothing holds still is one. Run as the suite runs, with the options of scripts/test.sh.
#include "support/QtPrinters.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct Verdict {
    bool Exited = false;   // ended by itself, not by a signal
    int ExitCode = -1;
    QString Out, Err;
};

Verdict RunHolder(const QString& mode)
{
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1");
    environment.insert("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1");
    environment.remove("LSAN_OPTIONS");
    holder.setProcessEnvironment(environment);
    holder.start(QStringLiteral(CLIPORA_LATE_HOLDER), {QStringLiteral(CLIPORA_LATE_MODULE), mode});
    Verdict verdict;
    if (!holder.waitForFinished(120000)) {
        holder.kill();
        holder.waitForFinished();
    }
    verdict.Exited = holder.exitStatus() == QProcess::NormalExit;
    verdict.ExitCode = holder.exitCode();
    verdict.Out = QString::fromLocal8Bit(holder.readAllStandardOutput());
    verdict.Err = QString::fromLocal8Bit(holder.readAllStandardError());
    return verdict;
}

TEST(LateThreadLocalTest, ABlockSixteenBytesIntoAPageGetsLeakSanitizersVerdictAndNoCrash)
{
    struct Case {
        QString Mode;
        bool Leak;   // LeakSanitizer reports the block of 100 bytes, and only that
    };
    for (const Case& c : {Case{"held", false}, Case{"dropped", true}}) {
        SCOPED_TRACE(c.Mode.toStdString());
        const Verdict verdict = RunHolder(c.Mode);
        // The block that crashed the tracer is the one made: without it the test proves nothing.
        EXPECT_EQ(verdict.Out, "thread-local block at page offset 16\n") << verdict.Err.toStdString();
        EXPECT_FALSE(verdict.Err.contains("Tracer caught signal")) << verdict.Err.toStdString();
        EXPECT_FALSE(verdict.Err.contains("LeakSanitizer has encountered a fatal error"))
            << verdict.Err.toStdString();
        if (c.Leak) {
            for (const char* report : {"ERROR: LeakSanitizer: detected memory leaks",
                                       "Direct leak of 100 byte(s) in 1 object(s)",
                                       "SUMMARY: AddressSanitizer: 100 byte(s) leaked in 1 allocation(s)."})
                EXPECT_TRUE(verdict.Err.contains(report)) << verdict.Err.toStdString();
            EXPECT_FALSE(verdict.Exited && verdict.ExitCode == 0);
        } else {
            EXPECT_EQ(verdict.Err, "");
            EXPECT_TRUE(verdict.Exited);
            EXPECT_EQ(verdict.ExitCode, 0);
        }
    }
}

}  // namespace
