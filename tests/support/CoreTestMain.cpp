// The job runs on Qt's event loop (socket notifiers, timers, queued signals) and needs no window:
// a QCoreApplication is all it gets, which also shows that nothing of it reaches for a widget.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
