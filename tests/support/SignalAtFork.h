// A seam of the process tests' program for the moment right after a fork: while a SignalAtFork
// lives, every fork of the program raises a given signal in the new child as the very first thing
// the child does, before a single step of the caller's own code after the fork, and in the parent
// as soon as the fork has returned there. A signal that arrives in that moment is otherwise a
// matter of luck. Only that program links it: it stands in for the C library's fork.
#pragma once

namespace clipora::test {

class SignalAtFork {
public:
    explicit SignalAtFork(int signal);
    ~SignalAtFork();
    SignalAtFork(const SignalAtFork&) = delete;
    SignalAtFork& operator=(const SignalAtFork&) = delete;
};

}  // namespace clipora::test
