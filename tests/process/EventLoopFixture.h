// For tests of the runs that live beside the event loop (ToolRun, ConverterRun): their notifiers
// and timers need an application, which this test program does not make for its other tests.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace clipora::jobtest {

class EventLoopFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance())
            App = std::make_unique<QCoreApplication>(Argc, Argv);
    }
    static void TearDownTestSuite() { App.reset(); }

    // Runs the event loop until `done` holds, or a generous deadline passes; the deadline only
    // keeps a broken test from hanging.
    template <typename Predicate>
    static bool ProcessEventsUntil(Predicate done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        return true;
    }

private:
    static inline int Argc = 1;
    static inline char Name[] = "process_tests";
    static inline char* Argv[] = {Name, nullptr};
    static inline std::unique_ptr<QCoreApplication> App;
};

}  // namespace clipora::jobtest
