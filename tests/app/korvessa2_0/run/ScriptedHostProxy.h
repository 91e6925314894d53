// A scripted database host on loopback in front of a korvagent manager: the
// server's VERSION and START requests and every agent request pass through to
// korvagent, and the script sees each agent request with korvagent's reply
// and may replace the reply, or answer a request itself without passing it on.
// So the rows and everything the script leaves alone come from a real agent,
// while the script plays a host whose agent reports partitions, delta
// information or rows in flight as a test needs.
//
// Messages pass in both directions uncompressed (each side's wire layer
// inflates what it gets); requests and replies are seen inflated. Every
// connection is served on its own thread; the destructor stops them all.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_peer.h"

class ScriptedHostProxy {
public:
    // The request's text (up to its NUL); `reply` holds korvagent's whole
    // reply message (text, NUL, payload) when `forwarded`, else it is empty
    // and the script must fill it (return true) or let the request pass
    // (return false). After forwarding, the return value is not used.
    using Script = std::function<bool(const std::string& request, bool forwarded, std::string& reply)>;

    ScriptedHostProxy(uint16_t korvagentManagerPort, Script script)
        : target_(korvagentManagerPort), script_(std::move(script))
    {
        managerFd_ = listenOn(&port_);
        threads_.emplace_back([this] { acceptManager(); });
    }

    ~ScriptedHostProxy()
    {
        stop_ = true;
        // Threads may start others while they end: join until none is left,
        // never under the lock that a relay takes to record a request.
        for (;;) {
            std::vector<std::thread> threads;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                threads.swap(threads_);
            }
            if (threads.empty())
                break;
            for (std::thread& t : threads)
                t.join();
        }
        close(managerFd_);
    }

    uint16_t port() const { return port_; }

    // Every agent request text, in arrival order.
    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    static bool isRequest(const std::string& request, const char* type)
    {
        return request.find(std::string("type=\"") + type + "\"") != std::string::npos;
    }

private:
    static int listenOn(uint16_t* port)
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        *port = ntohs(a.sin_port);
        listen(fd, 16);
        return fd;
    }

    static int connectTo(uint16_t port)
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

    // Waits for a connection on fd; -1 once stopping.
    int acceptOne(int fd)
    {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) > 0)
                return accept(fd, nullptr, nullptr);
        }
        return -1;
    }

    void spawn(std::function<void()> body)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.emplace_back(std::move(body));
    }

    void acceptManager()
    {
        for (int fd; (fd = acceptOne(managerFd_)) >= 0;)
            spawn([this, fd] {
                serveManager(fd);
                close(fd);
            });
    }

    // One manager request: passed on; a START answer gets the port of a
    // relay in front of the agent korvagent started.
    void serveManager(int fd)
    {
        const std::string request = readFrame2(fd);
        int upstream = connectTo(target_);
        if (upstream < 0)
            return;
        writeFrame2(upstream, request);
        std::string answer = readFrame2(upstream);
        close(upstream);
        const std::string prefix = "OK\tport ";
        if (answer.compare(0, prefix.size(), prefix) == 0) {
            const uint16_t agentPort = uint16_t(std::stoi(answer.substr(prefix.size())));
            uint16_t relayPort = 0;
            const int relayFd = listenOn(&relayPort);
            spawn([this, relayFd, agentPort] {
                const int server = acceptOne(relayFd);
                close(relayFd);
                if (server < 0)
                    return;
                const int agent = connectTo(agentPort);
                if (agent >= 0) {
                    relay(server, agent);
                    close(agent);
                }
                close(server);
            });
            answer = prefix + std::to_string(relayPort) + "\t";
        }
        writeFrame2(fd, answer);
        waitForClose(fd, 1000);
    }

    // Reads one message; false when the connection ends or the host stops.
    bool readMessage(int fd, z_stream& inflater, std::string* message)
    {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) > 0)
                break;
            if (stop_)
                return false;
        }
        std::vector<unsigned char> frame;
        if (!readFrame4(fd, &frame) || frame.size() < 5)
            return false;
        const uint32_t inner = readBe32(&frame[1]);
        if (frame[0] != 0x43) {
            message->assign(reinterpret_cast<const char*>(frame.data() + 5), frame.size() - 5);
            return true;
        }
        message->assign(inner, '\0');
        inflater.next_in = frame.data() + 5;
        inflater.avail_in = uInt(frame.size() - 5);
        inflater.next_out = reinterpret_cast<Bytef*>(&(*message)[0]);
        inflater.avail_out = uInt(inner);
        const int rc = inflate(&inflater, Z_SYNC_FLUSH);
        return (rc == Z_OK || rc == Z_STREAM_END) && inflater.avail_out == 0;
    }

    static void writeMessage(int fd, const std::string& message)
    {
        std::vector<unsigned char> out = be32(uint32_t(message.size() + 5));
        out.push_back('U');
        const std::vector<unsigned char> length = be32(uint32_t(message.size()));
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), message.begin(), message.end());
        writeAll(fd, out);
    }

    void relay(int server, int agent)
    {
        z_stream fromServer{}, fromAgent{};
        inflateInit2(&fromServer, -15);
        inflateInit2(&fromAgent, -15);
        std::string request, reply;
        while (readMessage(server, fromServer, &request)) {
            const std::string text = request.substr(0, request.find('\0'));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(text);
            }
            reply.clear();
            if (!script_(text, false, reply)) {
                writeMessage(agent, request);
                if (!readMessage(agent, fromAgent, &reply))
                    break;
                script_(text, true, reply);
            }
            writeMessage(server, reply);
        }
        inflateEnd(&fromServer);
        inflateEnd(&fromAgent);
    }

    uint16_t target_;
    Script script_;
    int managerFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::thread> threads_;
};
