// This test process as the subreaper of its descendants for as long as it lives: orphans are handed
// to it instead of the system's first process, so the test can see how a child whose parent died
// ended (and its pid stays its own until the test reaps it).
#pragma once

#include <sys/prctl.h>

namespace clipora::test {

class SubreaperScope {
public:
    SubreaperScope() { Made = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
    ~SubreaperScope() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    SubreaperScope(const SubreaperScope&) = delete;
    SubreaperScope& operator=(const SubreaperScope&) = delete;
    bool Made = false;
};

}  // namespace clipora::test
