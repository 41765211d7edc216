// A descriptor of the test's own, closed when it goes.
#pragma once

#include <unistd.h>

namespace clipora::test {

class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : Fd(fd) {}
    ~OwnedFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int Get() const { return Fd; }

private:
    int Fd;
};

}  // namespace clipora::test
