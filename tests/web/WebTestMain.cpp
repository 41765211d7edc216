// The youtube tests run in a mount namespace of their own where the system allows it, so that the
// fetch tests can lay a read-only or a small file system over a tool folder.
#include "support/PrivateMountNamespace.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Before any thread starts: a namespace entered later would hold only the calling thread.
    clipora::test::EnterPrivateMountNamespace();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
