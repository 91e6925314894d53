#pragma once
// Waiting for a process that is not a child of the test (an agent the agent
// manager started) to end: the kernel tells a process file descriptor when
// its process exits, so the wait ends at the exit itself, not at a poll.
#include <sys/types.h>

// True once the process has exited (also when it was gone already); false
// when it was still running after `boundSeconds`, a bound that only keeps a
// broken test from hanging.
bool waitForProcessExit(pid_t pid, int boundSeconds = 60);
