#pragma once
#include <cstdint>

// Where a stack walk starts: program counter, stack pointer, frame pointer.
struct StackStart {
    uint64_t pc = 0;
    uint64_t sp = 0;
    uint64_t fp = 0;
};

// Logs the frames (return addresses, innermost first) as a symbolic stack
// trace between "==== Start of stacktrace ====" and "==== End of stacktrace ====".
// One trace is printed at a time.
bool printStackTrace(void* const* frames, int count, const StackStart& start, const char* title);

// The calling thread's stack.
void printCurrentStackTrace();

// Another thread's stack: the thread (a kernel thread id) is interrupted by a
// signal, records its own frames, and this thread prints them.
void dumpThreadStack(const char* title, unsigned long threadId);

// Hooks that the library's fatal-error handler and the administration
// operation call; they start as the two functions above.
using CurrentStackTraceHook = void (*)();
using ThreadStackTraceHook = void (*)(const char* title, unsigned long threadId);
extern CurrentStackTraceHook currentStackTraceHook;
extern ThreadStackTraceHook threadStackTraceHook;
