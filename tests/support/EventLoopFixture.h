// For tests of what lives beside the event loop (a tool's run, a converter's run) in a test program
// that makes no application for its other tests: their notifiers and timers need one, which the
// fixture makes for its suite. The loop is run with RunUntil (support/EventLoop.h).
#pragma once

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

namespace clipora::test {

class EventLoopFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance())
            App = std::make_unique<QCoreApplication>(Argc, Argv);
    }
    static void TearDownTestSuite() { App.reset(); }

private:
    static inline int Argc = 1;
    static inline char Name[] = "clipora-tests";
    static inline char* Argv[] = {Name, nullptr};
    static inline std::unique_ptr<QCoreApplication> App;
};

}  // namespace clipora::test
