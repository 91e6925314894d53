/*
 * A loopback TCP proxy that records what clients send to the server. The constructor binds a
 * listener on a kernel-chosen loopback port and starts an accept thread. Each accepted connection
 * gets a slot in requests_ and its own relay thread, which dials the server, copies bytes both
 * ways and appends the client's bytes to that slot under lock_. One pipe is the stop signal for
 * every thread: the destructor writes to it, joins the acceptor and then all relays, and only then
 * closes the descriptors.
 */
#include "RecordingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Gives a socket connected to the server's loopback port, or -1 when socket or connect fails; a
// half-made socket is closed first.
int connectLoopback(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

} // namespace

RecordingProxy::RecordingProxy(int serverPort) : serverPort_(serverPort)
{
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe(stopPipe_) != 0)
        return;
    // Only reached when the listener, the bind to port 0, getsockname and the pipe all succeeded;
    // on any failure port_ stays 0 and no acceptor thread exists, which the destructor's joinable
    // check allows for.
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

RecordingProxy::~RecordingProxy()
{
    // The byte is never read, so the read end stays readable and every poll that watches it, in
    // the acceptor and in each relay, keeps returning at once.
    if (stopPipe_[1] >= 0) {
        (void)!write(stopPipe_[1], "x", 1);
    }
    if (acceptor_.joinable())
        acceptor_.join();
    // The acceptor has ended, so relays_ no longer grows while it is walked.
    for (std::thread& relay : relays_)
        relay.join();
    for (int fd : {listener_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0)
            close(fd);
}

void RecordingProxy::acceptLoop()
{
    for (;;) {
        pollfd waits[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // A stop or a poll error ends the loop even when a connection is also waiting.
        if (poll(waits, 2, -1) < 0 || waits[1].revents)
            return;
        int client = accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        // The slot and its thread are added under one lock, and the index captured is that of the
        // slot just made, so a relay never appends to another connection's text.
        std::lock_guard<std::mutex> guard(lock_);
        requests_.emplace_back();
        relays_.emplace_back([this, client, index = requests_.size() - 1] { relay(client, index); });
    }
}

// Copies both ways until either side closes or the proxy stops.
void RecordingProxy::relay(int client, size_t index)
{
    // When the server cannot be reached, the loop never runs: the client is closed at once and its
    // slot stays empty.
    int server = connectLoopback(serverPort_);
    char buffer[65536];
    while (server >= 0) {
        pollfd waits[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(waits, 3, -1) < 0 || waits[2].revents)
            break;
        // The client side is read first when both are ready; a hang-up or error leads to a read of
        // 0 or less, which ends the relay.
        int from = (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) ? client : server;
        int to = from == client ? server : client;
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n <= 0)
            break;
        if (from == client) {
            std::lock_guard<std::mutex> guard(lock_);
            requests_[index].append(buffer, static_cast<size_t>(n));
        }
        // MSG_NOSIGNAL turns a closed peer into a failed send instead of SIGPIPE; a short send
        // also ends the relay.
        if (send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
            break;
    }
    if (server >= 0)
        close(server);
    close(client);
}

std::vector<std::string> RecordingProxy::requests()
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

std::vector<std::string> RecordingProxy::operations()
{
    std::vector<std::string> names;
    for (const std::string& request : requests()) {
        // Empty names are dropped, so after clear(), or for a connection that sent no body,
        // operations() is shorter than requests().
        std::string name = operationOf(request);
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

void RecordingProxy::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    // The slots stay, only their text is emptied, so the indexes held by running relays stay
    // valid.
    for (std::string& request : requests_)
        request.clear();
}

// "<SOAP-ENV:Body><qv:RunJobModify xmlns..." gives "qv:RunJobModify" up to the space, then
// "RunJobModify" after the colon.
std::string operationOf(const std::string& request)
{
    size_t body = request.find(":Body");
    if (body == std::string::npos)
        return std::string();
    size_t open = request.find('<', body);
    if (open == std::string::npos)
        return std::string();
    size_t end = request.find_first_of(" />", open);
    std::string element = request.substr(open + 1, end == std::string::npos ? std::string::npos : end - open - 1);
    size_t colon = element.find(':');
    return colon == std::string::npos ? element : element.substr(colon + 1);
}
