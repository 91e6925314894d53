/*
 * Helpers that start and talk to the built server in tests. freePort gets a loopback port from the
 * kernel. runNewRoot runs the new-root script through the shell with this build's directory in the
 * environment, captures its output in a temporary file, then reads and deletes that file; makeRoot
 * wraps it to return an empty string on success or a message. Client holds one loopback
 * connection, posts keep-alive SOAP requests, and read buffers received bytes in pending_, cutting
 * them at each closing envelope tag so answers on one connection come out one per call.
 */
#include "ServerRoot.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace servertest {

// Binds to port 0 so the kernel assigns a port, then reads it back with getsockname; returns -1
// when bind or getsockname fails. The socket is closed before returning, so the port is only known
// to be free at the time of the call.
int freePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

int runNewRoot(const std::string& arguments, std::string* output)
{
    // mkstemp replaces the XXXXXX with a unique suffix and creates the file, which only holds the
    // script's output.
    char pattern[] = "/tmp/korv-new-root-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        *output = "no file for the output of new-root";
        return -1;
    }
    ::close(fd);
    const std::string log = pattern;
    // The root takes the program, catalog and service description of this build.
    const std::string command = std::string("KORV_BUILD_DIR='") + KORV_TEST_BUILD_DIR + "' bash '" +
                                NEW_ROOT_SCRIPT + "' " + arguments + " >'" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    output->clear();
    // The output is read whether or not the script succeeded, so a failure can be shown to the
    // caller.
    if (FILE* file = std::fopen(log.c_str(), "r")) {
        char buffer[1024];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            output->append(buffer, n);
        std::fclose(file);
    }
    std::remove(log.c_str());
    // The script's exit code, or -1 when the shell did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string makeRoot(const std::string& dir, int port, const std::string& extraOptions)
{
    std::string output;
    const int status = runNewRoot("'" + dir + "' --port " + std::to_string(port) + " " + extraOptions, &output);
    // Empty on success, so callers can compare the result with an empty string and print it when
    // it is not.
    return status == 0 ? std::string() : "new-root failed: " + output;
}

Client::Client(int port)
{
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // When the connect fails the socket is closed and fd_ becomes -1, which post and read treat as
    // a closed connection.
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        close();
}

Client::~Client() { close(); }

void Client::close()
{
    // Safe to call again, since fd_ is set to -1 after the first close.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool Client::post(const std::string& operation)
{
    const std::string body = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                             "xmlns:qv=\"http://korvessa.local/ws/2.0\"><SOAP-ENV:Body><qv:" +
                             operation + "><password>x</password></qv:" + operation +
                             "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // Keep-alive asks the server to keep the connection open, so one Client can post again or see
    // the connection end later.
    const std::string request = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n"
                                "Content-Type: text/xml; charset=utf-8\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    size_t sent = 0;
    while (fd_ >= 0 && sent < request.size()) {
        const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    // False when the connection was never open or a send failed before the whole request went out.
    return sent == request.size();
}

Reply Client::read(int timeoutMs, std::string* text)
{
    const std::string end = "</SOAP-ENV:Envelope>";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered bytes are checked before the socket, so an answer already received is returned
        // even after the peer has closed.
        const size_t at = pending_.find(end);
        if (at != std::string::npos) {
            if (text)
                *text = pending_.substr(0, at + end.size());
            // Bytes after the envelope's end stay in pending_ for the next call, so answers sent
            // back to back on one connection come out one per call.
            pending_.erase(0, at + end.size());
            return Reply::Answer;
        }
        if (fd_ < 0)
            return Reply::Closed;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Reply::Timeout;
        pollfd waiting{fd_, POLLIN, 0};
        // A poll time-out or interruption goes back to the top, where the deadline check ends the
        // wait.
        if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            if (text)
                *text = pending_ + " errno " + std::to_string(n < 0 ? errno : 0);
            return Reply::Closed;
        }
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace servertest
