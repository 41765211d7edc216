// Tests that need root make mounts (a read-only bind mount over a test's folder). The test
// program moves into a mount namespace of its own before its first thread starts, with nothing
// propagating back to the system: a mount it makes ends with it, even when it is killed half-way.
#pragma once

namespace clipora::test {

// Moves this process into a private mount namespace; true when it is in one. Call it while the
// process has a single thread: a namespace entered later holds only the calling thread.
bool EnterPrivateMountNamespace();

// Whether the process is in such a namespace, so that a mount made now cannot outlive it.
bool InPrivateMountNamespace();

}  // namespace clipora::test
