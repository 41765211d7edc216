// Test programs that create windows need one QApplication; without a display they use Qt's
// offscreen platform. They run in a mount namespace of their own where the system allows it.
#include "app/CliporaForm.h"
#include "support/PrivateMountNamespace.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Before QApplication starts any thread.
    clipora::test::EnterPrivateMountNamespace();
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clipora"));
    clipora::UseClassicLook();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
