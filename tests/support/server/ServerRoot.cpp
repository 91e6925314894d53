/*
 * Runs new-root through bash with the build directory in its environment, and provides Client, a
 * blocking loopback TCP client. Client frames HTTP posts and reads answers either by
 * Content-Length (readToEnd) or by the closing envelope tag (read). Both readers share pending_,
 * which holds bytes received but not yet returned. read keeps whatever follows an envelope for the
 * next call, while readToEnd takes all of it. An fd_ of -1 marks a client that is unconnected or
 * closed, and every send and read stops on it.
 */
#include "ServerRoot.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "ChildRun.h"

namespace servertest {

int runNewRoot(const std::vector<std::string>& arguments, std::string* output)
{
    // The root takes the program, catalog and service description of this build.
    std::vector<std::string> words{NEW_ROOT_SCRIPT};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ChildOptions options;
    options.setEnv = {std::string("KORV_BUILD_DIR=") + KORV_TEST_BUILD_DIR};
    // The script gets 120000 ms, two minutes, to finish.
    const ChildResult result = runChild("/bin/bash", words, options, 120000);
    *output = result.output;
    return result.status;
}

std::string makeRoot(const std::string& dir, int port, const std::vector<std::string>& extraOptions)
{
    std::vector<std::string> arguments{dir, "--port", std::to_string(port)};
    arguments.insert(arguments.end(), extraOptions.begin(), extraOptions.end());
    std::string output;
    const int status = runNewRoot(arguments, &output);
    return status == 0 ? std::string() : "new-root failed: " + output;
}

Client::Client(int port)
{
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A failed connect closes the socket, so connected() reports false. A failed socket() already
    // left fd_ negative.
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        close();
}

Client::~Client()
{
    close();
}

void Client::close()
{
    // Setting fd_ to -1 makes repeated calls harmless, so the destructor after an explicit close
    // does nothing.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool Client::post(const std::string& operation)
{
    return postEnvelope("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                        "xmlns:qv=\"http://korvessa.local/ws/2.0\"><SOAP-ENV:Body><qv:" +
                        operation + "><password>x</password></qv:" + operation +
                        "></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

bool Client::postEnvelope(const std::string& body)
{
    // Content-Length counts the body's bytes, so a 10-byte envelope is sent with "Content-Length:
    // 10".
    return sendRaw("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n"
                   "Content-Type: text/xml; charset=utf-8\r\n"
                   "Content-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::string Client::readToEnd(int timeoutMs)
{
    // The reply starts with bytes that read left buffered, so they are not lost.
    std::string text = pending_;
    pending_.clear();
    // Whole once the headers and as many body bytes as they announce are in.
    auto whole = [&text] {
        const size_t headEnd = text.find("\r\n\r\n");
        if (headEnd == std::string::npos)
            return false;
        const size_t at = text.find("Content-Length: ");
        if (at == std::string::npos || at > headEnd)
            return false;
        // stoul reads the digits and stops at "\r", and it throws if no digits follow. With
        // "Content-Length: 42" and the blank line at offset 100, the answer is whole at 146 bytes.
        const size_t length = std::stoul(text.substr(at + 16));
        return text.size() >= headEnd + 4 + length;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd_ >= 0 && !whole()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{fd_, POLLIN, 0};
        // An expired bound, a poll timeout or a poll error ends the loop, and whatever arrived so
        // far is returned.
        if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

bool Client::sendRaw(const std::string& request)
{
    size_t sent = 0;
    while (fd_ >= 0 && sent < request.size()) {
        // MSG_NOSIGNAL makes a closed peer give an error return instead of a SIGPIPE that would
        // end the test process.
        const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return sent == request.size();
}

Reply Client::read(int timeoutMs, std::string* text)
{
    const std::string end = "</SOAP-ENV:Envelope>";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The buffer is checked first, so a second envelope already received is returned without
        // waiting on the socket.
        const size_t at = pending_.find(end);
        if (at != std::string::npos) {
            if (text)
                *text = pending_.substr(0, at + end.size());
            pending_.erase(0, at + end.size());
            return Reply::Answer;
        }
        if (fd_ < 0)
            return Reply::Closed;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Reply::Timeout;
        pollfd waiting{fd_, POLLIN, 0};
        // A poll timeout or error loops back, and the deadline check then returns Timeout.
        if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            // The text carries the buffered bytes plus errno, or 0 for an orderly close by the
            // peer. fd_ stays open.
            if (text)
                *text = pending_ + " errno " + std::to_string(n < 0 ? errno : 0);
            return Reply::Closed;
        }
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace servertest
