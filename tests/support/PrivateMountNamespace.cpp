#include "support/PrivateMountNamespace.h"

#include <sched.h>
#include <sys/mount.h>

namespace clipora::test {

namespace {

bool Private = false;

}  // namespace

bool EnterPrivateMountNamespace()
{
    if (Private)
        return true;
    // Without a private propagation, mounts in the new namespace would still reach the system's.
    Private = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return Private;
}

bool InPrivateMountNamespace()
{
    return Private;
}

}  // namespace clipora::test
