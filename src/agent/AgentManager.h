// The agent manager: listens on its port and answers one 2-byte framed request
// per connection (the wire layer's framing, frames of 1 to 29998 bytes):
//   "KORVESSA\tVERSION\t"  -> "OK\tkorvagent\t1\t<kind>\t-\t0000000100030019\t"
//   "KORVESSA\tSTART\tKORVAGT\t...PARAMS\tkorvessafile <session>...\t"
//                          -> "OK\tport <n>\t" once the started agent listens
// Anything else gets "ERROR\t<text>\t"; a frame of another length, or a client
// silent for 10 s, is dropped without a reply. Each connection is served on a
// thread of its own, so that a slow agent start holds up nobody else.
//
// Agents are started by fork and exec of this program with an argument vector
// (never a shell) and report their port through a pipe. Finished agents are
// reaped by the system (SIGCHLD ignored), so none stays a zombie.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "agent/AgentLog.h"
#include "agent/AgentOptions.h"

class AgentManager {
public:
    AgentManager(const AgentOptions& options, AgentLog& log);
    // Listens, prints "port <n>" on standard output, serves until killed.
    int run();

    // The reply to one request text (exposed for the tests of the parser).
    std::string answer(const std::string& request, const std::string& localAddress);

private:
    void serve(int socket);
    std::string start(const std::string& session, bool trace, const std::string& localAddress);

    const AgentOptions& options_;
    AgentLog& log_;
    std::string program_;
};

// Parses a START request's fields after "KORVESSA\tSTART\tKORVAGT\t"; false
// with error set when it is malformed.
bool parseStartRequest(const std::string& request, std::string* session, bool* trace, std::string* error);
