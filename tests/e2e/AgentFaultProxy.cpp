#include "AgentFaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <deque>

namespace {

int listenLoopback(int* port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    *port = ntohs(a.sin_port);
    listen(fd, 32);
    return fd;
}

int connectLoopback(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// Reads exactly n bytes, giving up when the proxy stops.
bool readAll(int fd, void* data, size_t n, const std::atomic<bool>& stop)
{
    char* p = static_cast<char*>(data);
    while (n > 0) {
        pollfd w{fd, POLLIN, 0};
        if (poll(&w, 1, 100) <= 0) {
            if (stop)
                return false;
            continue;
        }
        ssize_t r = recv(fd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

std::string readFrame2(int fd, const std::atomic<bool>& stop)
{
    unsigned char head[2];
    if (!readAll(fd, head, 2, stop))
        return std::string();
    std::string text(size_t(head[0]) << 8 | head[1], '\0');
    if (!text.empty() && !readAll(fd, &text[0], text.size(), stop))
        return std::string();
    return text;
}

void writeFrame2(int fd, const std::string& text)
{
    unsigned char head[2] = {uint8_t(text.size() >> 8), uint8_t(text.size())};
    sendAll(fd, head, 2);
    sendAll(fd, text.data(), text.size());
}

void putBe32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t getBe32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The frames of one direction: each frame's message, inflated with the
// direction's one raw inflate stream when it came compressed.
class FrameReader {
public:
    FrameReader() { inflateInit2(&stream_, -15); }
    ~FrameReader() { inflateEnd(&stream_); }
    void add(const char* data, size_t n) { buffer_.append(data, n); }
    // The next whole message; false while none is complete.
    bool next(std::string* message)
    {
        if (buffer_.size() < 4)
            return false;
        const uint32_t length = getBe32(reinterpret_cast<const unsigned char*>(buffer_.data()));
        if (buffer_.size() < 4 + size_t(length) || length < 5)
            return false;
        const unsigned char* frame = reinterpret_cast<const unsigned char*>(buffer_.data()) + 4;
        const uint32_t inner = getBe32(frame + 1);
        message->assign(inner, '\0');
        if (frame[0] == 0x43) {
            stream_.next_in = const_cast<unsigned char*>(frame + 5);
            stream_.avail_in = uInt(length - 5);
            stream_.next_out = reinterpret_cast<Bytef*>(&(*message)[0]);
            stream_.avail_out = uInt(inner);
            inflate(&stream_, Z_SYNC_FLUSH);
        } else {
            message->assign(reinterpret_cast<const char*>(frame + 5), length - 5);
        }
        buffer_.erase(0, 4 + size_t(length));
        return true;
    }

private:
    z_stream stream_{};
    std::string buffer_;
};

// An uncompressed frame carrying the message.
std::string plainFrame(const std::string& message)
{
    std::string frame(9, '\0');
    unsigned char* head = reinterpret_cast<unsigned char*>(&frame[0]);
    putBe32(head, uint32_t(message.size() + 5));
    head[4] = 'U';
    putBe32(head + 5, uint32_t(message.size()));
    return frame + message;
}

bool isNextBlockRequest(const std::string& message)
{
    return message.find("rqst-get-next-block") != std::string::npos;
}

// The rows behind a reply's text: offsets of each row's length field.
std::vector<size_t> rowOffsets(const std::string& message)
{
    std::vector<size_t> rows;
    size_t at = message.find('\0');
    if (at == std::string::npos)
        return rows;
    ++at;
    while (at + 4 <= message.size()) {
        const uint32_t length = getBe32(reinterpret_cast<const unsigned char*>(message.data() + at));
        if (at + 4 + length > message.size())
            break;
        rows.push_back(at);
        at += 4 + length;
    }
    return rows;
}

} // namespace

AgentFaultProxy::AgentFaultProxy(int managerPort, Fault fault) : managerPort_(managerPort), fault_(fault)
{
    listener_ = listenLoopback(&port_);
    spawn(listener_, false, 0);
}

AgentFaultProxy::~AgentFaultProxy()
{
    stop_ = true;
    for (;;) {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(lock_);
            threads.swap(threads_);
        }
        if (threads.empty())
            break;
        for (std::thread& t : threads)
            t.join();
    }
    for (int fd : listeners_)
        close(fd);
    close(listener_);
}

void AgentFaultProxy::spawn(int listener, bool agent, int agentPort)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (agent)
        listeners_.push_back(listener);
    threads_.emplace_back([this, listener, agent, agentPort] { acceptLoop(listener, agent, agentPort); });
}

void AgentFaultProxy::acceptLoop(int listener, bool agent, int agentPort)
{
    while (!stop_) {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        int client = accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> guard(lock_);
        threads_.emplace_back([this, client, agent, agentPort] {
            if (agent)
                relayAgent(client, agentPort);
            else
                serveManager(client);
            close(client);
        });
    }
}

void AgentFaultProxy::serveManager(int client)
{
    const std::string request = readFrame2(client, stop_);
    if (request.empty())
        return;
    if (fault_ == Fault::SilentManager) {
        ++held_;
        faulted_ = true;
        char c;
        while (!stop_ && readAll(client, &c, 1, stop_)) { }
        --held_;
        return;
    }
    int manager = connectLoopback(managerPort_);
    if (manager < 0)
        return;
    writeFrame2(manager, request);
    std::string reply = readFrame2(manager, stop_);
    close(manager);
    const std::string started = "OK\tport ";
    if (request.find("\tSTART\t") != std::string::npos && reply.compare(0, started.size(), started) == 0) {
        const int agentPort = std::atoi(reply.c_str() + started.size());
        int relayPort = 0;
        int relay = listenLoopback(&relayPort);
        spawn(relay, true, agentPort);
        const size_t tab = reply.find('\t', started.size());
        reply =
            started + std::to_string(relayPort) + (tab == std::string::npos ? std::string("\t") : reply.substr(tab));
    }
    writeFrame2(client, reply);
    char c;
    while (!stop_ && readAll(client, &c, 1, stop_)) { }
}

void AgentFaultProxy::relayAgent(int client, int agentPort)
{
    int agent = connectLoopback(agentPort);
    if (agent < 0)
        return;
    FrameReader requests;
    FrameReader replies;
    std::deque<int> pending; // per request sent: its next-block number, or 0
    int nextBlocks = 0;
    bool silent = false;
    char buffer[65536];
    while (!stop_) {
        pollfd p[2] = {{client, POLLIN, 0}, {agent, POLLIN, 0}};
        if (poll(p, 2, 100) <= 0)
            continue;
        if (p[0].revents) {
            ssize_t r = recv(client, buffer, sizeof buffer, 0);
            if (r <= 0)
                break;
            sendAll(agent, buffer, size_t(r));
            requests.add(buffer, size_t(r));
            std::string message;
            while (requests.next(&message))
                pending.push_back(isNextBlockRequest(message) ? ++nextBlocks : 0);
        }
        if (p[1].revents) {
            ssize_t r = recv(agent, buffer, sizeof buffer, 0);
            if (r <= 0)
                break;
            replies.add(buffer, size_t(r));
            std::string message;
            while (replies.next(&message)) {
                const int block = pending.empty() ? 0 : pending.front();
                if (!pending.empty())
                    pending.pop_front();
                if (!silent && !forwardReply(client, message, block))
                    silent = true;
            }
        }
    }
    close(agent);
}

bool AgentFaultProxy::forwardReply(int client, const std::string& message, int nextBlockRequest)
{
    const bool afterFirstBlock = nextBlockRequest == 2;
    const Fault fault = fault_;
    switch (fault) {
    case Fault::SilentAfterFirstBlock:
        if (afterFirstBlock) {
            faulted_ = true;
            return false;
        }
        break;
    case Fault::HalfFrameAfterFirstBlock:
        if (afterFirstBlock) {
            const std::string frame = plainFrame(message);
            sendAll(client, frame.data(), frame.size() / 2);
            faulted_ = true;
            return false;
        }
        break;
    case Fault::HugeFrameAfterFirstBlock:
        if (afterFirstBlock) {
            std::string frame(9, '\0');
            unsigned char* head = reinterpret_cast<unsigned char*>(&frame[0]);
            putBe32(head, 200u * 1024 * 1024);
            head[4] = 'U';
            putBe32(head + 5, 200u * 1024 * 1024 - 5);
            frame.append(1024 * 1024 - 9, 'x');
            sendAll(client, frame.data(), frame.size());
            faulted_ = true;
            return false;
        }
        break;
    case Fault::SwappedRows:
    case Fault::DuplicatedRow:
        if (nextBlockRequest > 0 && !faulted_) {
            const std::vector<size_t> rows = rowOffsets(message);
            if (rows.size() >= 3) {
                std::string spoiled = message.substr(0, rows[0]);
                const std::string first = message.substr(rows[0], rows[1] - rows[0]);
                const std::string second = message.substr(rows[1], rows[2] - rows[1]);
                spoiled += fault == Fault::SwappedRows ? second + first : first + first + second;
                spoiled += message.substr(rows[2]);
                faulted_ = true;
                const std::string frame = plainFrame(spoiled);
                sendAll(client, frame.data(), frame.size());
                return true;
            }
        }
        break;
    default:
        break;
    }
    const std::string frame = plainFrame(message);
    sendAll(client, frame.data(), frame.size());
    return true;
}
