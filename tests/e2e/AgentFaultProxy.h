#pragma once
// A hostile agent manager on loopback: a proxy in front of a real korvagent
// manager that answers as the manager does, but starts each agent behind a
// relay of its own and spoils what that agent sends back in one chosen way.
//
// The relay passes the server's requests on unchanged (and inflates a copy to
// know what each asks for) and hands every agent reply to the server as an
// uncompressed frame, which the server's channel accepts beside compressed
// ones; a reply can thus be held back, cut short or changed.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <memory>
#include <vector>

class LoopbackThreads;

class AgentFaultProxy {
public:
    enum class Fault {
        None,
        SilentManager, // accepts, reads the request, never answers
        SilentAfterFirstBlock, // the reply to the second next-block request never comes
        HalfFrameAfterFirstBlock, // half of that reply's frame, then nothing
        HugeFrameAfterFirstBlock, // a frame head claiming 200 MB, 1 MB of it, then nothing
        SwappedRows, // the first two rows of the first block change places
        DuplicatedRow, // the first row of the first block comes twice
        // In a row-hash query that carries the base's change ids, the first
        // row of the first block is left out and the rest sent, as an agent
        // does that skips an unchanged partition and sends a changed one.
        LeavesOutFirstRowWithBase,
    };

    AgentFaultProxy(int managerPort, Fault fault);
    ~AgentFaultProxy();
    AgentFaultProxy(const AgentFaultProxy&) = delete;
    AgentFaultProxy& operator=(const AgentFaultProxy&) = delete;

    int port() const { return port_; }
    // The fault for agents started from now on, not yet done (a test makes
    // its definitions through a proxy that still behaves, then spoils).
    void setFault(Fault fault)
    {
        faulted_ = false;
        fault_ = fault;
    }
    // True once the fault has been done (the spoiled reply went out, or the
    // held one was due); for SilentManager, once a request was held.
    bool faulted() const { return faulted_.load(); }
    // Manager connections held without an answer (SilentManager).
    int held() const { return held_.load(); }

private:
    void acceptLoop(int listener, bool agent, int agentPort);
    void serveManager(int client);
    void relayAgent(int client, int agentPort);
    void spawn(int listener, bool agent, int agentPort);
    // Applies the fault to one agent reply; false when the relay must go
    // silent after what it sent.
    // queryWithBase: the session's row-hash query carries the base's change ids.
    bool forwardReply(int client, const std::string& message, int nextBlockRequest, bool queryWithBase);

    const int managerPort_;
    std::atomic<Fault> fault_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> faulted_{false};
    std::atomic<int> held_{0};
    const std::unique_ptr<LoopbackThreads> threads_;
    std::mutex lock_; // guards listeners_
    std::vector<int> listeners_;
};
