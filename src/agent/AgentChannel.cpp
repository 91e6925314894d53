/*
 * Wraps one IPCLONG_CONN as the agent's end of a single server connection. listen binds the
 * socket, the first read accepts through IPCLONG_read, and every later read is served from the
 * ahead_ buffer, which receiveMore fills and takeFrame cuts into frames that unpack_msg inflates.
 * write packs each reply into queued_ at once, and flush sends the whole queue in one send; read,
 * awaitRequest, writeFrame, close and a queue reaching 64 KB all call flush. failConnection closes
 * the data socket and clears connected, so a later read answers "connection closed".
 */
#include "agent/AgentChannel.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Read-ahead room to begin with; a larger frame grows it as its bytes come.
constexpr size_t kFirstRoom = 64 * 1024;
// Queued replies past this are sent at once.
constexpr size_t kQueueLimit = 64 * 1024;

} // namespace

AgentChannel::AgentChannel()
{
    // Zeroed first, so every field IPCLONG_init does not set starts at 0; compress is set before
    // init, and storeReplies and writeFrame both require it.
    memset(&conn_, 0, sizeof conn_);
    conn_.compress = 1;
    IPCLONG_init(&conn_);
    // -1 marks each socket as absent until listen and the accept fill them in.
    conn_.connection.dataSocket = -1;
    conn_.connection.listenSocket = -1;
}

AgentChannel::~AgentChannel()
{
    close();
    IPCLONG_release(&conn_);
}

void AgentChannel::close()
{
    // close cannot report a failed send, so flush's error is dropped.
    std::string ignored;
    flush(&ignored);
    IPCLONG_close(&conn_);
}

bool AgentChannel::listen(const std::string& address, uint16_t* port, std::string* error)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return *error = std::string("socket: ") + strerror(errno), false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port 0 asks the system for an ephemeral port; getsockname then reads back the one it chose.
    a.sin_port = 0;
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        ::close(s);
        return *error = "not an IPv4 address: " + address, false;
    }
    socklen_t len = sizeof a;
    // A backlog of 1, since only the server's one connection is expected.
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 1) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        *error = std::string("listen: ") + strerror(errno);
        ::close(s);
        return false;
    }
    IPC_HANDLE* h = &conn_.connection;
    h->listenSocket = s;
    h->client = 0;
    h->connected = 0;
    h->serverOpen = 1;
    h->port = ntohs(a.sin_port);
    *port = h->port;
    return true;
}

bool AgentChannel::read(int acceptSeconds, const char** message, int32_t* length, std::string* error)
{
    IPC_HANDLE* h = &conn_.connection;
    // After the accept, requests come only from the read-ahead buffer; IPCLONG_read is not called
    // again.
    if (accepted_) {
        if (!h->connected)
            return *error = "connection closed", false;
        // Replies wait for the moment the agent would wait for the server.
        while (!hasRequest())
            if (!flush(error) || !receiveMore(error))
                return false;
        // hasRequest is also true for a head frame whose length is out of range, and takeFrame
        // turns that into a failed connection.
        if (!takeFrame(error))
            return false;
    } else {
        // The first read accepts (waiting at most acceptSeconds) and takes
        // the first request whole; the later ones come through the read-ahead.
        int ok = IPCLONG_read(&conn_, acceptSeconds * 100);
        // The listening socket is closed as soon as a connection exists, even when this first read
        // fails, so no second client can connect.
        if (h->connected) {
            accepted_ = true;
            IPC_closesocket(&h->listenSocket); // one connection per agent
        }
        if (!ok) {
            *error = h->errorText[0] ? h->errorText : "connection closed";
            return false;
        }
    }
    const DYNBUF* frame = &h->receiveBuffer;
    // For a compressed frame, the four bytes after the flag announce the inflated length; a
    // mismatch with what unpack_msg produced ends the connection.
    if (frame->length >= IPCLONG_HEADER_LENGTH &&
        static_cast<unsigned char>(frame->data[0]) == IPCLONG_COMPRESSED_FLAG) {
        int32_t announced = DYNBUF_getInt32(frame->data + 1, 1);
        if (announced != conn_.message.length)
            return failConnection("message inflated to " + std::to_string(conn_.message.length) + " bytes, announced " +
                                      std::to_string(announced),
                                  error);
    }
    *message = conn_.message.data;
    *length = conn_.message.length;
    return true;
}

bool AgentChannel::hasRequest() const
{
    const size_t have = aheadEnd_ - aheadStart_;
    // Fewer than 4 bytes means the length itself has not arrived.
    if (have < 4)
        return false;
    // With 10 bytes ahead and a length of 6, 10 - 4 >= 6, so a whole frame is here; with a length
    // of 7 it is not.
    const int32_t n = DYNBUF_getInt32(ahead_.data() + aheadStart_, 1);
    // A length out of range is there too: takeFrame refuses it.
    return n < 0 || n > IPC_MAX_FRAME_LENGTH || have - 4 >= size_t(n);
}

bool AgentChannel::awaitRequest(int milliseconds)
{
    if (hasRequest())
        return true;
    std::string error;
    // Replies are flushed before waiting, as in read; before the accept there is no data socket to
    // poll.
    if (!accepted_ || !flush(&error) || conn_.connection.dataSocket < 0)
        return false;
    pollfd p{conn_.connection.dataSocket, POLLIN, 0};
    int ready;
    do
        ready = poll(&p, 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    // A timeout (0) and a poll failure both answer false.
    return ready > 0;
}

bool AgentChannel::takeFrame(std::string* error)
{
    IPC_HANDLE* h = &conn_.connection;
    const char* at = ahead_.data() + aheadStart_;
    const int32_t n = DYNBUF_getInt32(at, 1);
    if (n < 0 || n > IPC_MAX_FRAME_LENGTH)
        return failConnection("Invalid frame length " + std::to_string(n), error);
    DYNBUF* rb = &h->receiveBuffer;
    rb->length = 0;
    // At least 1 byte is reserved, so an empty frame still gets a buffer.
    if (!DYNBUF_reserve(rb, std::max<int32_t>(n, 1)))
        return failConnection("No room for a frame of " + std::to_string(n) + " bytes", error);
    memcpy(rb->data, at + 4, size_t(n));
    rb->length = n;
    // The frame is consumed before it is inflated, so a failing unpack_msg does not leave it at
    // the head.
    aheadStart_ += 4 + size_t(n);
    conn_.ok = 0;
    IPC_init_err(h);
    // wireBytes counts the frame as received; payloadBytes below counts it after inflation.
    conn_.received.messages += 1;
    conn_.received.wireBytes += n;
    if (!unpack_msg(&conn_)) {
        *error = h->errorText[0] ? h->errorText : "bad frame";
        return false;
    }
    conn_.received.payloadBytes += conn_.message.length;
    conn_.ok = 1;
    return true;
}

bool AgentChannel::receiveMore(std::string* error)
{
    IPC_HANDLE* h = &conn_.connection;
    // The bytes of a frame that has begun move to the front once, so that a
    // large frame is never moved again while it arrives.
    if (aheadStart_ > 0) {
        // With aheadStart_ at 100 and aheadEnd_ at 150, the 50 unread bytes move to positions 0 to
        // 49.
        std::copy(ahead_.begin() + long(aheadStart_), ahead_.begin() + long(aheadEnd_), ahead_.begin());
        aheadEnd_ -= aheadStart_;
        aheadStart_ = 0;
    }
    if (aheadEnd_ == ahead_.size()) {
        // Full: grow, at least doubling, but never past the frame that fills it.
        size_t room = std::max(2 * ahead_.size(), kFirstRoom);
        if (aheadEnd_ >= 4)
            room = std::min(room, std::max(kFirstRoom, 4 + size_t(uint32_t(DYNBUF_getInt32(ahead_.data(), 1)))));
        ahead_.resize(room);
    }
    ssize_t r;
    // recv takes whatever has arrived, up to the free room; this may be several frames or part of
    // one.
    do
        r = recv(h->dataSocket, ahead_.data() + aheadEnd_, ahead_.size() - aheadEnd_, 0);
    while (r < 0 && errno == EINTR);
    if (r > 0) {
        aheadEnd_ += size_t(r);
        return true;
    }
    // 0 means the server closed its end. The socket is closed and the error is not a framing
    // error.
    if (r == 0) {
        h->connected = 0;
        IPC_closesocket(&h->dataSocket);
        return *error = "connection closed", false;
    }
    return failConnection(std::string("recv: ") + strerror(errno), error);
}

bool AgentChannel::failConnection(const std::string& text, std::string* error)
{
    IPC_HANDLE* h = &conn_.connection;
    *error = text;
    IPC_closesocket(&h->dataSocket);
    h->connected = 0;
    return false;
}

bool AgentChannel::write(const std::string& text, const void* payload, size_t payloadLength, std::string* error)
{
    // A reply must stay 64 KB below the wire layer's frame limit; the + 1 counts the NUL after
    // text.
    const size_t limit = size_t(IPC_MAX_FRAME_LENGTH) - 64 * 1024;
    if (text.size() + 1 + payloadLength > limit)
        return *error = "reply too long", false;
    outgoing_.assign(text);
    outgoing_ += '\0';
    if (payloadLength)
        outgoing_.append(static_cast<const char*>(payload), payloadLength);
    IPC_HANDLE* h = &conn_.connection;
    IPC_init_err(h);
    if (!h->connected)
        return *error = "connection closed", false;
    // Packed now, so that the deflate stream sees the messages in order.
    if (!pack_msg(&conn_, outgoing_.data(), int32_t(outgoing_.size()))) {
        *error = h->errorText;
        return false;
    }
    // queued_ holds whole packed frames back to back, in the order they were packed.
    queued_.append(conn_.message.data, size_t(conn_.message.length));
    // Below 64 KB queued, the write succeeds without sending; at or past it, the whole queue goes
    // out now.
    return queued_.size() < kQueueLimit || flush(error);
}

bool AgentChannel::flush(std::string* error)
{
    if (queued_.empty())
        return true;
    IPC_HANDLE* h = &conn_.connection;
    IPC_init_err(h);
    // A send is tried only on a live connection; a closed connection or a send error leaves sent
    // false.
    if (h->connected)
        IPC_write_TCP(h, queued_.data(), int32_t(queued_.size()));
    const bool sent = h->connected && h->errorKind == IPC_ERR_NONE;
    // The queue is emptied even after a failed send, so the same bytes are never sent twice.
    queued_.clear();
    if (!sent)
        *error = h->errorText[0] ? h->errorText : "connection closed";
    return sent;
}

bool AgentChannel::storeReplies()
{
    ZSTREAM* z = conn_.compress ? conn_.compression.compress : nullptr;
    // False when the connection does not compress or the stream refuses the switch.
    return z && ZSTREAM_compressStored(z) == Z_OK;
}

bool AgentChannel::writeFrame(const void* frame, size_t length, size_t messageLength, std::string* error)
{
    if (!conn_.compress || length > size_t(IPC_MAX_FRAME_LENGTH))
        return *error = "frame cannot be sent on this connection", false;
    // Queued replies go first, so the server receives them before this frame.
    if (!flush(error))
        return false;
    if (!IPCLONG_writeFrame(&conn_, frame, int32_t(length), int32_t(messageLength))) {
        *error = conn_.connection.errorText;
        return false;
    }
    return true;
}
