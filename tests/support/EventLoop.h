// Running the Qt event loop from a test: until a condition holds, for a while, or for a number of
// a timer's ticks.
#pragma once

#include <functional>

class QTimer;

namespace clipora::test {

// Runs the event loop until `done` holds or `timeoutMs` has passed; gives `done`'s last value.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// Lets the event loop run for about `ms` milliseconds, and at least once however late it starts.
// Waits for nothing: a check that something did not happen uses RunTicks, which proves that the
// ticks it waited for ran.
void RunFor(int ms);

// Runs the event loop until `timer` has timed out `count` more times; false when that took more
// than `timeoutMs`. The ticks are counted when every other handler of the timer has run.
bool RunTicks(QTimer& timer, int count, int timeoutMs = 20000);

}  // namespace clipora::test
