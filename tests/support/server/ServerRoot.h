#pragma once
// Support for the tests that run the built server: installation roots made by
// scripts/new-root and a raw HTTP client for SOAP posts.

#include <string>
#include <vector>

#include "FreePort.h"

namespace servertest {

// Runs scripts/new-root of this build with the arguments; its exit status, and
// what it printed in *output.
int runNewRoot(const std::vector<std::string>& arguments, std::string* output);

// Runs scripts/new-root for dir with the port and extra options; empty on
// success, otherwise the script's output.
std::string makeRoot(const std::string& dir, int port, const std::vector<std::string>& extraOptions = {});

// What became of a request.
enum class Reply { Answer, Closed, Timeout };

// A raw TCP client of the server's port; the connection is closed with the object.
class Client {
public:
    explicit Client(int port);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool connected() const { return fd_ >= 0; }
    // Posts one SOAP request for the operation on the connection (HTTP/1.1, kept alive).
    bool post(const std::string& operation);
    // Posts the envelope as it stands (HTTP/1.1, kept alive).
    bool postEnvelope(const std::string& envelope);
    // Sends the bytes as they stand.
    bool sendRaw(const std::string& bytes);
    // One whole HTTP answer (by its Content-Length), or what came before the
    // server closed the connection or the bound passed.
    std::string readToEnd(int timeoutMs);
    // Waits for a whole SOAP envelope, the end of the connection, or the bound.
    Reply read(int timeoutMs, std::string* text = nullptr);
    void close();

private:
    int fd_ = -1;
    std::string pending_;
};

} // namespace servertest
