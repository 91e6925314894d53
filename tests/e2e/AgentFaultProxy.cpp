/*
 * A loopback proxy that stands between a test client and a manager and its agents, and injects one
 * chosen fault. A manager connection carries one 2-byte-length request, forwarded on a fresh
 * connection. When a START reply names an agent port, the proxy opens a relay listener and
 * rewrites the port, so that agent traffic also passes through it. Each relay passes requests
 * through untouched, while it parses 4-byte-length frames in both directions and pairs each reply
 * with its request in FIFO order. forwardReply re-sends each reply as a plain frame and spoils the
 * chosen one. stop_ ends every loop, faulted_ records that the fault fired, and held_ counts
 * manager connections held open without an answer.
 */
#include "AgentFaultProxy.h"

#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <deque>

#include "agent_frame.h"
#include "loopback_peer.h"

namespace {

// Reads exactly n bytes, giving up when the proxy stops.
bool readAll(int fd, void* data, size_t n, const std::atomic<bool>& stop)
{
    // Loops because recv can return fewer bytes than asked. It gives up on stop, end of stream or
    // error.
    char* p = static_cast<char*>(data);
    while (n > 0) {
        if (!waitReadable(fd, stop))
            return false;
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
    // The length is 2 bytes, big-endian, so 0x01 0x02 means 258 bytes. An empty string stands both
    // for failure and for a zero-length frame.
    unsigned char head[2];
    if (!readAll(fd, head, 2, stop))
        return std::string();
    std::string text(size_t(head[0]) << 8 | head[1], '\0');
    if (!text.empty() && !readAll(fd, &text[0], text.size(), stop))
        return std::string();
    return text;
}

void putBe32(unsigned char* p, uint32_t v)
{
    // For example, 200 MiB = 209715200 = 0x0C800000, which gives the bytes 0C 80 00 00.
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The frames of one direction: each frame's message, inflated with the
// direction's one raw inflate stream when it came compressed.
class FrameReader {
public:
    // Negative window bits select a raw inflate stream with no zlib header. The stream lives
    // across frames, so each direction needs its own reader, fed its frames in order.
    FrameReader() { inflateInit2(&stream_, -15); }
    ~FrameReader() { inflateEnd(&stream_); }
    void add(const char* data, size_t n) { buffer_.append(data, n); }
    // The next whole message; false while none is complete.
    bool next(std::string* message)
    {
        if (buffer_.size() < 4)
            return false;
        const uint32_t length = readBe32(reinterpret_cast<const unsigned char*>(buffer_.data()));
        // The whole frame must be buffered before any of it is consumed. A length below 5 is never
        // taken.
        if (buffer_.size() < 4 + size_t(length) || length < 5)
            return false;
        agentFrameMessage(reinterpret_cast<const unsigned char*>(buffer_.data()) + 4, length, stream_, message);
        buffer_.erase(0, 4 + size_t(length));
        return true;
    }

private:
    z_stream stream_{};
    std::string buffer_;
};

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
        const uint32_t length = readBe32(reinterpret_cast<const unsigned char*>(message.data() + at));
        if (at + 4 + length > message.size())
            break;
        rows.push_back(at);
        at += 4 + length;
    }
    return rows;
}

} // namespace

AgentFaultProxy::AgentFaultProxy(int managerPort, Fault fault)
    : managerPort_(managerPort), fault_(fault), threads_(new LoopbackThreads())
{
    // port_ receives the port that the test client uses in place of the manager's.
    listener_ = listenLoopback(&port_, 32);
    spawn(listener_, false, 0);
}

AgentFaultProxy::~AgentFaultProxy()
{
    // stop_ is set before the join so that every accept, read and poll loop can see it and return.
    // Listeners are closed only after the join, once no thread uses them.
    stop_ = true;
    threads_->joinAll();
    for (int fd : listeners_)
        close(fd);
    close(listener_);
}

void AgentFaultProxy::spawn(int listener, bool agent, int agentPort)
{
    if (agent) {
        // Agent listeners are added from manager-serving threads, hence the lock.
        std::lock_guard<std::mutex> guard(lock_);
        listeners_.push_back(listener);
    }
    threads_->spawn([this, listener, agent, agentPort] { acceptLoop(listener, agent, agentPort); });
}

void AgentFaultProxy::acceptLoop(int listener, bool agent, int agentPort)
{
    for (int client; (client = acceptUnlessStopped(listener, stop_)) >= 0;)
        threads_->spawn([this, client, agent, agentPort] {
            if (agent)
                relayAgent(client, agentPort);
            else
                serveManager(client);
            close(client);
        });
}

void AgentFaultProxy::serveManager(int client)
{
    const std::string request = readFrame2(client, stop_);
    if (request.empty())
        return;
    // The request is read but never answered. The connection is held until the peer closes it or
    // the proxy stops.
    if (fault_ == Fault::SilentManager) {
        ++held_;
        faulted_ = true;
        char c;
        while (!stop_ && readAll(client, &c, 1, stop_)) { }
        --held_;
        return;
    }
    int manager = connectLoopback(uint16_t(managerPort_));
    if (manager < 0)
        return;
    writeFrame2(manager, request);
    std::string reply = readFrame2(manager, stop_);
    close(manager);
    const std::string started = "OK\tport ";
    // For example, "OK\tport 4100\tx" with relay port 5000 becomes "OK\tport 5000\tx". When no tab
    // follows the port, "\t" is appended.
    if (request.find("\tSTART\t") != std::string::npos && reply.compare(0, started.size(), started) == 0) {
        const int agentPort = std::atoi(reply.c_str() + started.size());
        uint16_t relayPort = 0;
        int relay = listenLoopback(&relayPort, 32);
        spawn(relay, true, agentPort);
        const size_t tab = reply.find('\t', started.size());
        reply =
            started + std::to_string(relayPort) + (tab == std::string::npos ? std::string("\t") : reply.substr(tab));
    }
    writeFrame2(client, reply);
    char c;
    // Keeps the client connection open until the peer closes it or the proxy stops.
    while (!stop_ && readAll(client, &c, 1, stop_)) { }
}

void AgentFaultProxy::relayAgent(int client, int agentPort)
{
    int agent = connectLoopback(uint16_t(agentPort));
    if (agent < 0)
        return;
    FrameReader requests;
    FrameReader replies;
    std::deque<int> pending; // per request sent: its next-block number, or 0
    int nextBlocks = 0;
    bool withBase = false;
    bool silent = false;
    char buffer[65536];
    while (!stop_) {
        pollfd p[2] = {{client, POLLIN, 0}, {agent, POLLIN, 0}};
        // The 100 ms timeout lets the loop see stop_ even when no traffic arrives.
        if (poll(p, 2, 100) <= 0)
            continue;
        if (p[0].revents) {
            ssize_t r = recv(client, buffer, sizeof buffer, 0);
            if (r <= 0)
                break;
            // Requests are forwarded raw, before they are parsed, so they are never altered.
            writeAll(agent, buffer, size_t(r));
            requests.add(buffer, size_t(r));
            std::string message;
            while (requests.next(&message)) {
                if (message.find("rqst-start-rh-query") != std::string::npos)
                    withBase = message.find("<delta-processing") != std::string::npos;
                // Each request adds one pending entry. The first next-block request gets 1 and the
                // second gets 2, which is the number forwardReply treats as the reply after the
                // first block.
                pending.push_back(isNextBlockRequest(message) ? ++nextBlocks : 0);
            }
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
                // Once a fault goes silent, the relay keeps reading and pairing replies but
                // forwards none of them.
                if (!silent && !forwardReply(client, message, block, withBase))
                    silent = true;
            }
        }
    }
    close(agent);
}

bool AgentFaultProxy::forwardReply(int client, const std::string& message, int nextBlockRequest, bool queryWithBase)
{
    // A next-block number of 2 means the reply to the second next-block request.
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
            const std::string frame = plainAgentFrame(message);
            // Half of the plain frame is sent, and then nothing more.
            writeAll(client, frame.data(), frame.size() / 2);
            faulted_ = true;
            return false;
        }
        break;
    case Fault::HugeFrameAfterFirstBlock:
        if (afterFirstBlock) {
            std::string frame(9, '\0');
            unsigned char* head = reinterpret_cast<unsigned char*>(&frame[0]);
            // The header declares 200 MiB, but only 1 MiB in total (9 header bytes and the filler)
            // is ever sent.
            putBe32(head, 200u * 1024 * 1024);
            head[4] = 'U';
            putBe32(head + 5, 200u * 1024 * 1024 - 5);
            frame.append(1024 * 1024 - 9, 'x');
            writeAll(client, frame.data(), frame.size());
            faulted_ = true;
            return false;
        }
        break;
    case Fault::SwappedRows:
    case Fault::DuplicatedRow:
        // Fires only once per proxy, and only on a next-block reply with at least 3 rows. From
        // rows r0 r1 r2, swapping gives r1 r0 r2 and duplicating gives r0 r0 r1 r2, with the rest
        // of the message unchanged.
        if (nextBlockRequest > 0 && !faulted_) {
            const std::vector<size_t> rows = rowOffsets(message);
            if (rows.size() >= 3) {
                std::string spoiled = message.substr(0, rows[0]);
                const std::string first = message.substr(rows[0], rows[1] - rows[0]);
                const std::string second = message.substr(rows[1], rows[2] - rows[1]);
                spoiled += fault == Fault::SwappedRows ? second + first : first + first + second;
                spoiled += message.substr(rows[2]);
                faulted_ = true;
                const std::string frame = plainAgentFrame(spoiled);
                writeAll(client, frame.data(), frame.size());
                return true;
            }
        }
        break;
    case Fault::LeavesOutFirstRowWithBase:
        // Applies only to a query that had delta-processing. The reply is re-sent without its
        // first row, once.
        if (queryWithBase && nextBlockRequest > 0 && !faulted_) {
            const std::vector<size_t> rows = rowOffsets(message);
            if (rows.size() >= 2) {
                faulted_ = true;
                const std::string frame = plainAgentFrame(message.substr(0, rows[0]) + message.substr(rows[1]));
                writeAll(client, frame.data(), frame.size());
                return true;
            }
        }
        break;
    default:
        break;
    }
    // Every reply that is not spoiled is forwarded as well, re-encoded as a plain frame.
    const std::string frame = plainAgentFrame(message);
    writeAll(client, frame.data(), frame.size());
    return true;
}
