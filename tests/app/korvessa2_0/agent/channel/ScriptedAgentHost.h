// A scripted database host on loopback for the agent connection tests: an
// agent manager and an agent, each connection served on its own thread.
//
// The manager answers VERSION with a valid reply and START with the agent's
// port (or with its own port, when startAnswersOwnPort: the host then serves
// the agent on the manager's port too). The agent inflates each request
// (one raw inflate stream per connection) and answers with what the script
// gives for the request's text: bytes sent as one uncompressed frame,
// nothing at all, or a reset of the connection. Every manager request and every agent request (its whole
// bytes, XML text, NUL and trailer) is recorded.
#pragma once

#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent_frame.h"
#include "loopback_peer.h"

class ScriptedAgentHost {
public:
    // The reply bytes for one request text; a reply that is not `answer`
    // sends nothing (a silent agent).
    struct Reply {
        bool answer = true;
        std::string bytes;
        bool reset = false; // the agent drops the connection with a reset instead
    };
    using Script = std::function<Reply(const std::string& request)>;

    // Every request answered with code 0 and no content.
    static Reply ok() { return {true, std::string("<IPC code=\"0\"/>") + '\0'}; }
    static Reply text(const std::string& xml) { return {true, xml + '\0'}; }
    static Reply silent() { return {false, std::string()}; }

    // True when the request text is of the given type ("rqst-get-next-block").
    static bool isRequest(const std::string& request, const char* type)
    {
        return request.find(std::string("type=\"") + type + "\"") != std::string::npos;
    }

    explicit ScriptedAgentHost(
        Script script = [](const std::string&) { return ok(); }, bool startAnswersOwnPort = false)
        : script_(std::move(script)), ownPort_(startAnswersOwnPort)
    {
        managerFd_ = listenLoopback(&managerPort_);
        agentFd_ = listenLoopback(&agentPort_);
        acceptors_.emplace_back([this] { acceptLoop(managerFd_); });
        acceptors_.emplace_back([this] { acceptLoop(agentFd_); });
    }

    ~ScriptedAgentHost()
    {
        stop_ = true;
        for (std::thread& t : acceptors_)
            t.join();
        served_.joinAll();
        close(managerFd_);
        close(agentFd_);
    }

    uint16_t managerPort() const { return managerPort_; }
    uint16_t agentPort() const { return agentPort_; }

    std::vector<std::string> managerRequests() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return managerRequests_;
    }
    std::vector<std::string> agentRequests() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return agentRequests_;
    }
    int agentConnections() const { return agentConnections_.load(); }

private:
    void acceptLoop(int listenFd)
    {
        for (int fd; (fd = acceptUnlessStopped(listenFd, stop_)) >= 0;)
            served_.spawn([this, fd] {
                serve(fd);
                close(fd);
            });
    }

    void serve(int fd)
    {
        // A manager request starts with a 2-byte length, never 0; an agent
        // frame with a 4-byte one whose high bytes are 0.
        unsigned char head[2];
        if (!waitReadable(fd, stop_) || recv(fd, head, 2, MSG_PEEK | MSG_WAITALL) != 2)
            return;
        if (head[0] == 0 && head[1] == 0)
            serveAgent(fd);
        else
            serveManager(fd);
    }

    void serveManager(int fd)
    {
        std::string request = readFrame2(fd);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            managerRequests_.push_back(request);
        }
        if (request == "KORVESSA\tVERSION\t")
            writeFrame2(fd, "OK\tA\tB\tsarvex\tC\t0000000100030019\t");
        else if (request.find("\tSTART\t") != std::string::npos)
            writeFrame2(fd, "OK\tport " + std::to_string(ownPort_ ? managerPort_ : agentPort_) + "\t");
        waitForClose(fd);
    }

    void serveAgent(int fd)
    {
        ++agentConnections_;
        z_stream inflater{};
        inflateInit2(&inflater, -15);
        std::vector<unsigned char> frame;
        std::string message;
        while (waitReadable(fd, stop_) && readFrame4(fd, &frame)) {
            if (frame.size() < 5)
                break;
            agentFrameMessage(frame.data(), frame.size(), inflater, &message);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                agentRequests_.push_back(message);
            }
            Reply reply = script_(message.substr(0, message.find('\0')));
            if (reply.reset) {
                linger now{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
                break;
            }
            if (!reply.answer)
                continue;
            const std::string out = plainAgentFrame(reply.bytes);
            writeAll(fd, out.data(), out.size());
        }
        inflateEnd(&inflater);
    }

    Script script_;
    bool ownPort_;
    int managerFd_ = -1;
    int agentFd_ = -1;
    uint16_t managerPort_ = 0;
    uint16_t agentPort_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> agentConnections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> managerRequests_;
    std::vector<std::string> agentRequests_;
    LoopbackThreads served_;
    std::vector<std::thread> acceptors_;
};
