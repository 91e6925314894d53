/*
 * Serves canned HTTP responses on a loopback port for tests. The constructor binds a kernel-chosen
 * port and starts serve on its own thread. serve accepts one connection at a time, reads one
 * request with readRequest, records it under mutex_, writes the next entry of responses_ and
 * closes the connection. Once the responses run out, later connections are still read and recorded
 * but closed unanswered. soapResponse and faultResponse build complete responses to hand to the
 * constructor.
 */
#include "CannedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// Port 0 in the zeroed address asks the kernel for a free port, and getsockname reads it back into
// port_. The thread starts last because serve uses listenFd_ and port_.
CannedHttpServer::CannedHttpServer(std::vector<std::string> responses) : responses_(std::move(responses))
{
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listenFd_, 16);
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
}

CannedHttpServer::~CannedHttpServer()
{
    // serve checks stop_ at least every 100 ms between connections, so the join returns once any
    // connection in hand is done. The socket is closed only after the join, so serve never polls a
    // closed descriptor.
    stop_ = true;
    thread_.join();
    close(listenFd_);
}

std::vector<std::string> CannedHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

namespace {

// Reads one HTTP request: the head, then as many body bytes as it announces.
std::string readRequest(int fd)
{
    std::string data;
    char buffer[4096];
    size_t wanted = std::string::npos;
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        // A peer silent for 5 seconds ends the read with whatever has arrived, and so does a
        // closed or failed connection below.
        if (poll(&pfd, 1, 5000) <= 0)
            break;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
        size_t headEnd = data.find("\r\n\r\n");
        if (headEnd != std::string::npos && wanted == std::string::npos) {
            size_t at = data.find("Content-Length: ");
            // The total is the head with its blank line plus the announced body: a head ending at
            // index 100 with Content-Length: 25 gives 100 + 4 + 25 = 129. Only a header before the
            // blank line counts, spelled exactly so with one space; without one the body is taken
            // as empty.
            wanted = headEnd + 4 +
                     (at != std::string::npos && at < headEnd ? strtoul(data.c_str() + at + 16, nullptr, 10) : 0);
        }
        if (wanted != std::string::npos && data.size() >= wanted)
            break;
    }
    return data;
}

} // namespace

void CannedHttpServer::serve()
{
    size_t next = 0;
    while (!stop_) {
        pollfd pfd{listenFd_, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0)
            continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        std::string request = readRequest(fd);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        // With the responses used up, nothing is written before the close, which tests use to play
        // a peer that drops the call.
        if (next < responses_.size()) {
            const std::string& response = responses_[next++];
            ssize_t ignored = write(fd, response.data(), response.size());
            (void)ignored;
        }
        close(fd);
    }
}

std::string CannedHttpServer::soapResponse(const std::string& body, const std::string& header, int status)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:qv=\"http://korvessa.local/ws/2.0\">";
    if (!header.empty())
        xml += "<SOAP-ENV:Header>" + header + "</SOAP-ENV:Header>";
    xml += "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Internal Server Error") +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(xml.size()) +
           "\r\nConnection: close\r\n\r\n" + xml;
}

std::string CannedHttpServer::faultResponse(const char* codeName,
                                            const std::vector<std::pair<std::string, std::string>>& params)
{
    std::string paramXml;
    for (const auto& param : params)
        paramXml += "<qv:item qv:param-type=\"" + param.first + "\"><qv:param-value>" + param.second +
                    "</qv:param-value></qv:item>";
    // The code name appears twice, as faultcode qv:X and as err-code qvX without the colon; values
    // go into the XML unescaped.
    std::string body = std::string("<SOAP-ENV:Fault><faultcode>qv:") + codeName +
                       "</faultcode><faultstring>Internal error.</faultstring><detail>"
                       "<fault xsi:type=\"qv:Fault\"><qv:errors><qv:item><qv:err-code>qv" +
                       codeName + "</qv:err-code><qv:err-params>" + paramXml +
                       "</qv:err-params></qv:item></qv:errors></fault></detail></SOAP-ENV:Fault>";
    return soapResponse(body, "", 500);
}
