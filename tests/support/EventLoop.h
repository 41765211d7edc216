// Running the Qt event loop from a test: until a condition holds, or for a while.
#pragma once

#include <functional>

namespace clipora::test {

// Runs the event loop until `done` holds or `timeoutMs` has passed; gives `done`'s last value.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// Lets the event loop run for about `ms` milliseconds.
void RunFor(int ms);

}  // namespace clipora::test
