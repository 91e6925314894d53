// The agent's end of its one connection with the server: a listening socket
// on an ephemeral port of the manager's address, the accept and 4-byte frames
// of the wire layer (IPC_read_TCP through IPCLONG_read), one raw inflate and
// one raw deflate stream for the whole connection, a full flush per message.
//
// After the first request the channel reads ahead: one receive takes every
// frame the server has sent so far, and read hands them out one by one.
// Replies are packed at once (the deflate stream keeps their order) but sent
// together: write collects them, and they go out in one send before read
// would wait for the server, before a prebuilt frame, when they pass 64 KB,
// and on close. A server that sends several requests before reading (the
// confirm step's row checks) thus costs one receive and one send per batch.
//
// Contract: a bad frame (longer than the wire layer's limit, an inner length
// that does not fit, or a message that inflates to another length than
// announced) ends the connection: read answers false and the agent exits. A
// reply whose send fails fails the write that sends it (or read or close).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvlib/qvnet/ipclong.h"

class AgentChannel {
public:
    AgentChannel();
    ~AgentChannel();
    // Binds an ephemeral port on address and listens; false with error set.
    bool listen(const std::string& address, uint16_t* port, std::string* error);
    // The next request message; the first call accepts the server's
    // connection, waiting at most acceptSeconds. False when the connection is
    // closed, timed out or broke the framing (error tells which), or when the
    // replies collected so far could not be sent.
    bool read(int acceptSeconds, const char** message, int32_t* length, std::string* error);
    // Whether read would answer without waiting for the server: a whole
    // request is already here.
    bool hasRequest() const;
    // Sends the replies queued so far, then waits at most milliseconds for
    // more of the server's bytes: true when some are there (read may still
    // wait for the rest of a request), false on a timeout or a failure
    // (which the next read reports).
    bool awaitRequest(int milliseconds);
    // Queues text and its NUL, then the payload, as one message.
    bool write(const std::string& text, const void* payload, size_t payloadLength, std::string* error);
    // Sends a whole frame built elsewhere (see FrameCompressor) that carries
    // a message of messageLength bytes, after the replies queued before it.
    bool writeFrame(const void* frame, size_t length, size_t messageLength, std::string* error);
    // Sends the replies queued so far.
    bool flush(std::string* error);
    // The replies packed from now on go in stored blocks of the same raw
    // deflate stream (see ZSTREAM_compressStored); the frames stay as they are.
    bool storeReplies();
    // Sends what is queued, then closes.
    void close();
    const IPCLONG_CONN& connection() const { return conn_; }

private:
    // The frame at the head of the read-ahead bytes, into the connection's
    // receive buffer and inflated; false with error set when it breaks the
    // framing. Only called when hasRequest().
    bool takeFrame(std::string* error);
    // Receives more bytes, waiting for at least one; false at the
    // connection's end or failure.
    bool receiveMore(std::string* error);
    bool failConnection(const std::string& text, std::string* error);

    IPCLONG_CONN conn_;
    bool accepted_ = false;
    std::string outgoing_; // reused message buffer
    std::string queued_; // packed frames not yet sent
    std::vector<char> ahead_; // received bytes not yet handed out
    size_t aheadStart_ = 0;
    size_t aheadEnd_ = 0;
};
