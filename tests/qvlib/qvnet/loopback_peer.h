// A peer for transport tests: listens on 127.0.0.1 at an ephemeral port and runs
// a handler on each accepted connection in its own thread.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A socket listening on 127.0.0.1 at an ephemeral port, which goes to *port.
inline int listenLoopback(uint16_t* port, int backlog = 16)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    listen(fd, backlog);
    return fd;
}

// A connection to 127.0.0.1:port; -1 when nobody accepts it.
inline int connectLoopback(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Waits until fd has bytes or its peer closed; false once stop is set.
inline bool waitReadable(int fd, const std::atomic<bool>& stop)
{
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0)
            return true;
        if (stop)
            return false;
    }
}

// The next connection on a listening socket; -1 once stop is set.
inline int acceptUnlessStopped(int listenFd, const std::atomic<bool>& stop)
{
    while (!stop) {
        pollfd p{listenFd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const int fd = accept(listenFd, nullptr, nullptr);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

// The threads of a loopback host, which may start further threads while
// they run: joinAll joins until none is left, never under the lock that
// spawn takes.
class LoopbackThreads {
public:
    void spawn(std::function<void()> body)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.emplace_back(std::move(body));
    }

    void joinAll()
    {
        for (;;) {
            std::vector<std::thread> threads;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                threads.swap(threads_);
            }
            if (threads.empty())
                return;
            for (std::thread& t : threads)
                t.join();
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

class LoopbackPeer {
public:
    using Handler = std::function<void(int fd)>;

    // Serves up to maxConnections connections, one after the other.
    explicit LoopbackPeer(Handler handler, int maxConnections = 1) : handler_(std::move(handler))
    {
        listen_ = listenLoopback(&port_, 8);
        thread_ = std::thread([this, maxConnections] {
            for (int i = 0; i < maxConnections; ++i) {
                // A connection already waiting is served even when stopping.
                pollfd p{listen_, POLLIN, 0};
                int ready;
                while ((ready = poll(&p, 1, 100)) == 0 && !stop_) { }
                if (ready <= 0)
                    break;
                int fd = accept(listen_, nullptr, nullptr);
                if (fd < 0)
                    break;
                handler_(fd);
                close(fd);
            }
        });
    }

    ~LoopbackPeer()
    {
        stop_ = true;
        thread_.join();
        close(listen_);
    }

    uint16_t port() const { return port_; }
    std::string destination() const { return "127.0.0.1." + std::to_string(port_); }

private:
    Handler handler_;
    int listen_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Reads exactly n bytes; false when the connection ends first.
inline bool readExactly(int fd, void* buf, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = recv(fd, static_cast<char*>(buf) + got, n - got, 0);
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

inline void writeAll(int fd, const void* buf, size_t n)
{
    size_t sent = 0;
    while (sent < n) {
        ssize_t r = send(fd, static_cast<const char*>(buf) + sent, n - sent, MSG_NOSIGNAL);
        if (r <= 0)
            return;
        sent += size_t(r);
    }
}

inline void writeAll(int fd, const std::vector<unsigned char>& bytes)
{
    writeAll(fd, bytes.data(), bytes.size());
}

inline std::vector<unsigned char> be32(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

inline uint32_t readBe32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Reads one 2-byte-length frame; empty when the connection ends.
inline std::string readFrame2(int fd)
{
    unsigned char h[2];
    if (!readExactly(fd, h, 2))
        return "";
    size_t n = size_t(h[0]) << 8 | h[1];
    std::string s(n, '\0');
    if (n && !readExactly(fd, &s[0], n))
        return "";
    return s;
}

inline void writeFrame2(int fd, const std::string& s)
{
    unsigned char h[2] = {uint8_t(s.size() >> 8), uint8_t(s.size())};
    writeAll(fd, h, 2);
    writeAll(fd, s.data(), s.size());
}

// Reads one 4-byte-length frame's payload; false when the connection ends.
inline bool readFrame4(int fd, std::vector<unsigned char>* payload)
{
    unsigned char h[4];
    if (!readExactly(fd, h, 4))
        return false;
    payload->assign(readBe32(h), 0);
    return payload->empty() || readExactly(fd, payload->data(), payload->size());
}

// A port on 127.0.0.1 where nothing listens.
inline uint16_t closedPort()
{
    uint16_t port = 0;
    close(listenLoopback(&port));
    return port;
}

// Waits until the peer has closed its side (or the wait ends).
inline void waitForClose(int fd, int ms = 5000)
{
    pollfd p{fd, POLLIN, 0};
    char c;
    while (poll(&p, 1, ms) > 0 && recv(fd, &c, 1, 0) > 0) { }
}
