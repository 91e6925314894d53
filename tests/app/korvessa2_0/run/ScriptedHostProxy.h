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

#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent_frame.h"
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
        managerFd_ = listenLoopback(&port_);
        threads_.spawn([this] { acceptManager(); });
    }

    ~ScriptedHostProxy()
    {
        stop_ = true;
        threads_.joinAll();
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
    void acceptManager()
    {
        for (int fd; (fd = acceptUnlessStopped(managerFd_, stop_)) >= 0;)
            threads_.spawn([this, fd] {
                serveManager(fd);
                close(fd);
            });
    }

    // One manager request: passed on; a START answer gets the port of a
    // relay in front of the agent korvagent started.
    void serveManager(int fd)
    {
        const std::string request = readFrame2(fd);
        int upstream = connectLoopback(target_);
        if (upstream < 0)
            return;
        writeFrame2(upstream, request);
        std::string answer = readFrame2(upstream);
        close(upstream);
        const std::string prefix = "OK\tport ";
        if (answer.compare(0, prefix.size(), prefix) == 0) {
            const uint16_t agentPort = uint16_t(std::stoi(answer.substr(prefix.size())));
            uint16_t relayPort = 0;
            const int relayFd = listenLoopback(&relayPort);
            threads_.spawn([this, relayFd, agentPort] {
                const int server = acceptUnlessStopped(relayFd, stop_);
                close(relayFd);
                if (server < 0)
                    return;
                const int agent = connectLoopback(agentPort);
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
        std::vector<unsigned char> frame;
        if (!waitReadable(fd, stop_) || !readFrame4(fd, &frame) || frame.size() < 5)
            return false;
        return agentFrameMessage(frame.data(), frame.size(), inflater, message);
    }

    static void writeMessage(int fd, const std::string& message)
    {
        const std::string out = plainAgentFrame(message);
        writeAll(fd, out.data(), out.size());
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
    LoopbackThreads threads_;
};
