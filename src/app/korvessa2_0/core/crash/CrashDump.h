#pragma once
#include <csignal>
#include <string>

// The dump file name for a local time: "korvessa" + YYYYMMDDhhmmss + ".dmp".
std::string crashDumpFileName(const struct tm& localTime);

// Writes the calling thread's stack trace to the log and a text dump (the
// back trace and the process's memory map) to a new file in the current
// directory. The signal context, when given, is where the stack walk starts.
// Dumps run one at a time. Returns 0.
int generate_mini_dump(const ucontext_t* context);

// Fatal signals and std::terminate write a dump before the process ends. The
// calling thread gets an alternate signal stack, so that a stack overflow
// still writes its dump.
void installCrashHandlers();

// Gives the calling thread an alternate signal stack of its own (signal
// stacks are per thread); true when it has one. A thread that may recurse
// deeply calls it once at its start.
bool installCrashStack();
