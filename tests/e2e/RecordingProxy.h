#pragma once
// A TCP proxy on a free loopback port in front of the server: every
// connection is passed through byte for byte, and what the client sent on it
// is kept. The client opens one connection per call, so each kept text is one
// request.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RecordingProxy {
public:
    explicit RecordingProxy(int serverPort);
    ~RecordingProxy();
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;

    int port() const { return port_; }
    // The requests so far, in the order their connections were accepted.
    std::vector<std::string> requests();
    // The operation of each request: the first element of the SOAP body
    // without its prefix ("RunJobModify").
    std::vector<std::string> operations();
    void clear();

private:
    void acceptLoop();
    void relay(int client, size_t index);

    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<std::string> requests_;
    std::vector<std::thread> relays_;
};

// The operation a request body names, empty when none.
std::string operationOf(const std::string& request);
