// Waiting for a condition without running the event loop: for what changes by itself (a child
// that ends, a file another process writes), and where the code under test must not be driven
// while the test waits. Header only, so that test programs without the window's support library
// use it too; a test that needs the event loop to turn uses RunUntil (support/EventLoop.h).
#pragma once

#include <chrono>
#include <thread>

namespace clipora::test {

// Polls `done` every millisecond until it holds or a generous deadline passes; the deadline only
// keeps a broken test from hanging, it is not a speed requirement.
template <typename Predicate>
bool WaitUntil(Predicate done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace clipora::test
