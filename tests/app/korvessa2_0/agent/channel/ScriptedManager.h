// A scripted agent manager on loopback for the channel tests: answers the
// version request with a scripted reply and a START request with the port of
// a scripted agent, and records every request and connection.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "loopback_peer.h"

class ScriptedManager {
public:
    explicit ScriptedManager(std::string versionReply, uint16_t agentPort = 0, int maxConnections = 4)
        : versionReply_(std::move(versionReply)), agentPort_(agentPort),
          peer_([this](int fd) { serve(fd); }, maxConnections)
    { }

    uint16_t port() const { return peer_.port(); }
    int connections() const { return connections_.load(); }
    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // A valid version reply naming the database kind.
    static std::string okReply(const std::string& dbms = "sarvex", const std::string& version = "0000000100030019")
    {
        return "OK\tA\tB\t" + dbms + "\tC\t" + version + "\t";
    }

private:
    void serve(int fd)
    {
        ++connections_;
        std::string request = readFrame2(fd);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        if (request == "KORVESSA\tVERSION\t")
            writeFrame2(fd, versionReply_);
        else if (request.find("\tSTART\t") != std::string::npos)
            writeFrame2(fd, "OK\tport " + std::to_string(agentPort_) + "\t");
        waitForClose(fd);
    }

    std::string versionReply_;
    uint16_t agentPort_;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    LoopbackPeer peer_; // last: its thread stops before the fields it uses go
};
