// A read through the memory mapping of the database file that fails (the file
// was truncated under the mapping by something other than SQLite, or the
// storage could not be read) raises SIGBUS instead of returning an error.
// The agent then writes one line to its log and ends by that signal, so the
// manager's and the server's view (the agent's connection is lost) comes with
// a trace of why.
#pragma once

#include <string>

// Installs the SIGBUS handler for this process; logFd takes the line.
void traceMappedReadFaults(int logFd, const std::string& tag);
