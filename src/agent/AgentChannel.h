// The agent's end of its one connection with the server: a listening socket
// on an ephemeral port of the manager's address, the accept and 4-byte frames
// of the wire layer (IPC_read_TCP through IPCLONG_read), one raw inflate and
// one raw deflate stream for the whole connection, a full flush per message.
//
// Contract: a bad frame (longer than the wire layer's limit, an inner length
// that does not fit, or a message that inflates to another length than
// announced) ends the connection: read answers false and the agent exits.
#pragma once

#include <cstdint>
#include <string>

#include "qvlib/qvnet/ipclong.h"

class AgentChannel {
public:
    AgentChannel();
    ~AgentChannel();
    // Binds an ephemeral port on address and listens; false with error set.
    bool listen(const std::string& address, uint16_t* port, std::string* error);
    // The next request message; the first call accepts the server's
    // connection, waiting at most acceptSeconds. False when the connection is
    // closed, timed out or broke the framing (error tells which).
    bool read(int acceptSeconds, const char** message, int32_t* length, std::string* error);
    // Sends text and its NUL, then the payload, as one message.
    bool write(const std::string& text, const void* payload, size_t payloadLength, std::string* error);
    // Sends a whole frame built elsewhere (see FrameCompressor) that carries
    // a message of messageLength bytes.
    bool writeFrame(const void* frame, size_t length, size_t messageLength, std::string* error);
    void close();
    const IPCLONG_CONN& connection() const { return conn_; }

private:
    IPCLONG_CONN conn_;
    bool accepted_ = false;
    std::string outgoing_; // reused message buffer
};
