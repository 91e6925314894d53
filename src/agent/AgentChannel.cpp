#include "agent/AgentChannel.h"

#include <arpa/inet.h>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

AgentChannel::AgentChannel()
{
    memset(&conn_, 0, sizeof conn_);
    conn_.compress = 1;
    IPCLONG_init(&conn_);
    conn_.connection.dataSocket = -1;
    conn_.connection.listenSocket = -1;
}

AgentChannel::~AgentChannel()
{
    IPCLONG_release(&conn_);
}

void AgentChannel::close()
{
    IPCLONG_close(&conn_);
}

bool AgentChannel::listen(const std::string& address, uint16_t* port, std::string* error)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return *error = std::string("socket: ") + strerror(errno), false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        ::close(s);
        return *error = "not an IPv4 address: " + address, false;
    }
    socklen_t len = sizeof a;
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
    // Only the first read accepts; afterwards a request may take as long as
    // the server needs (blocking read), the connection's end ends the agent.
    int32_t timeout = accepted_ ? -1 : acceptSeconds * 100;
    if (accepted_ && !h->connected)
        return *error = "connection closed", false;
    int ok = IPCLONG_read(&conn_, timeout);
    if (!accepted_ && h->connected) {
        accepted_ = true;
        IPC_closesocket(&h->listenSocket); // one connection per agent
    }
    if (!ok) {
        *error = h->errorText[0] ? h->errorText : "connection closed";
        return false;
    }
    const DYNBUF* frame = &h->receiveBuffer;
    if (frame->length >= IPCLONG_HEADER_LENGTH &&
        static_cast<unsigned char>(frame->data[0]) == IPCLONG_COMPRESSED_FLAG) {
        int32_t announced = DYNBUF_getInt32(frame->data + 1, 1);
        if (announced != conn_.message.length) {
            *error = "message inflated to " + std::to_string(conn_.message.length) + " bytes, announced " +
                     std::to_string(announced);
            IPC_closesocket(&h->dataSocket);
            h->connected = 0;
            return false;
        }
    }
    *message = conn_.message.data;
    *length = conn_.message.length;
    return true;
}

bool AgentChannel::write(const std::string& text, const void* payload, size_t payloadLength, std::string* error)
{
    const size_t limit = size_t(IPC_MAX_FRAME_LENGTH) - 64 * 1024;
    if (text.size() + 1 + payloadLength > limit)
        return *error = "reply too long", false;
    outgoing_.assign(text);
    outgoing_ += '\0';
    if (payloadLength)
        outgoing_.append(static_cast<const char*>(payload), payloadLength);
    if (!IPCLONG_write(&conn_, outgoing_.data(), int32_t(outgoing_.size()))) {
        *error = conn_.connection.errorText;
        return false;
    }
    return true;
}

bool AgentChannel::writeFrame(const void* frame, size_t length, size_t messageLength, std::string* error)
{
    if (!conn_.compress || length > size_t(IPC_MAX_FRAME_LENGTH))
        return *error = "frame cannot be sent on this connection", false;
    if (!IPCLONG_writeFrame(&conn_, frame, int32_t(length), int32_t(messageLength))) {
        *error = conn_.connection.errorText;
        return false;
    }
    return true;
}
