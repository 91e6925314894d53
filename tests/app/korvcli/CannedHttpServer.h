#pragma once
// A loopback HTTP peer that answers each accepted connection with the next
// canned response and closes it; it keeps every request it read and counts
// connections, so a test sees what the client sent and how often it connected.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CannedHttpServer {
public:
    explicit CannedHttpServer(std::vector<std::string> responses);
    ~CannedHttpServer();

    int port() const { return port_; }
    int connections() const { return connections_; }
    std::vector<std::string> requests() const;

    // A SOAP envelope around body (and header, when given) as an HTTP response.
    static std::string soapResponse(const std::string& body, const std::string& header = "", int status = 200);
    // A SOAP 1.1 fault whose detail lists the given error code with optional
    // parameters (type, value pairs).
    static std::string faultResponse(const char* codeName,
                                     const std::vector<std::pair<std::string, std::string>>& params = {});

private:
    void serve();

    int listenFd_ = -1;
    int port_ = 0;
    std::vector<std::string> responses_;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};
