#include "app/korvessa2_0/core/server/ServingGuard.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "app/korvessa2_0/core/server/ServingGate.h"
#include "app/korvessa2_0/core/server/ServingLimits.h"

using namespace ServingLimits;

namespace {

const RequestScan::Limits kScanLimits = {kMaxAttributesPerElement, kMaxNamespacesInScope, kMaxDepth};

std::string formatted(const char* format, long long value)
{
    char text[160];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The start of an HTTP request line: a method name made of capitals and a
// blank (what the block holds of it when it is shorter).
bool startsWithMethod(const char* data, size_t length)
{
    size_t i = 0;
    while (i < length && i < 16 && data[i] >= 'A' && data[i] <= 'Z')
        ++i;
    if (i == length)
        return i > 0 || length == 0;
    return i > 0 && data[i] == ' ';
}

} // namespace

ServingGuard::ServingGuard(struct soap* soap, Host host)
    : soap_(soap), host_(std::move(host)), runtimeParse_(soap->fparse), scan_(kScanLimits)
{
    soap->user = this;
    soap->frecv = receive;
    soap->fparse = parseHeaders;
    soap->fpreparerecv = prepareReceive;
    soap->fpreparefinalrecv = requestComplete;
    soap->fserveloop = afterResponse;
    runtimeSend_ = soap->fsend;
    soap->fsend = send;
    runtimeShutdown_ = soap->fshutdownsocket;
    soap->fshutdownsocket = shutdownSocket;
    runtimeResponse_ = soap->fresponse;
    soap->fresponse = respond;
    // A client that leaves before its answer must not end the process.
    soap->socket_flags = MSG_NOSIGNAL;
    soap->maxlevel = kMaxDepth;
}

int64_t ServingGuard::nowMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

ServingGuard& ServingGuard::of(struct soap* soap)
{
    return *static_cast<ServingGuard*>(soap->user);
}

void ServingGuard::beginConnection(int64_t acceptedMs)
{
    phase_ = Waiting;
    requestsServed_ = 0;
    acceptedMs_ = acceptedMs;
    respondedMs_ = acceptedMs;
    failure_.clear();
    startRequest(acceptedMs);
    phase_ = Waiting;
}

void ServingGuard::endConnection()
{
    if (phase_ == Operating)
        host_.gate->leave();
    phase_ = Waiting;
}

std::string ServingGuard::failure() const
{
    if (!failure_.empty())
        return failure_;
    // Faults of operations are theirs to report; the runtime's own (a request
    // it could not read) are reported here.
    if (phase_ == Operating || soap_->error == SOAP_OK || soap_->error == SOAP_EOF)
        return std::string();
    const char* text = soap_fault_string(soap_);
    return text ? text : formatted("SOAP error %lld", soap_->error);
}

void ServingGuard::startRequest(int64_t now)
{
    phase_ = Reading;
    firstByteMs_ = now;
    lastByteMs_ = now;
    headersDone_ = false;
    answered_ = false;
    refused_ = false;
    clientGone_ = false;
    contentLength_ = 0;
    sawFirstBlock_ = false;
    bodyBytes_ = 0;
    scan_.reset();
}

int ServingGuard::refuse(const std::string& reason)
{
    failure_ = reason;
    refused_ = true;
    // Refused before the envelope told the SOAP version: answer in 1.1, the
    // service's own (the runtime has no fault code for "no version" yet).
    if (soap_->version == 0)
        soap_->version = 1;
    return soap_sender_fault(soap_, failure_.c_str(), nullptr);
}

int64_t ServingGuard::receiveLimit(int64_t now) const
{
    const bool crowded = host_.othersWaiting() || host_.stopping();
    if (phase_ == Waiting) {
        // A kept-alive client between requests yields to waiting connections.
        if (requestsServed_ > 0)
            return crowded ? 0 : respondedMs_ + kIdleSeconds * 1000LL;
        return host_.stopping() ? 0 : acceptedMs_ + kFirstByteSeconds * 1000LL;
    }
    int64_t limit = std::min(lastByteMs_ + kIdleSeconds * 1000LL, firstByteMs_ + kRequestSeconds * 1000LL);
    if (crowded)
        limit = std::min(limit, lastByteMs_ + kStallWhileOthersWaitMs);
    // Once the server stops, a request still coming in has this long in all,
    // however its bytes come: the stop's grace is not the client's to spend.
    if (stopSeenMs_ != 0)
        limit = std::min(limit, stopSeenMs_ + kStallWhileOthersWaitMs);
    (void)now;
    return limit;
}

size_t ServingGuard::receive(struct soap* soap, char* buffer, size_t length)
{
    ServingGuard& guard = of(soap);
    const bool chunked = (soap->imode & SOAP_IO) == SOAP_IO_CHUNK || (soap->mode & SOAP_IO) == SOAP_IO_CHUNK;
    if (guard.phase_ == Reading && !chunked && guard.contentLength_ > 0 &&
        static_cast<unsigned long long>(guard.bodyBytes_) >= guard.contentLength_) {
        // All the client announced has come and the runtime wants more: the
        // XML ended before it was complete.
        soap->error = guard.refuse("The request ended before its XML was complete");
        return 0;
    }
    for (;;) {
        const int64_t now = nowMs();
        guard.noteStop(now);
        const int64_t limit = guard.receiveLimit(now);
        // A connection served while the server stops is read only when its
        // request is already there.
        const bool pollOnce = limit == 0 && guard.phase_ == Waiting && guard.requestsServed_ == 0;
        if (!pollOnce && now >= limit) {
            // A request that ran out of time still gets its fault (the
            // client waits for one); see shutdownSocket.
            if (guard.phase_ == Reading)
                guard.failure_ =
                    now >= guard.firstByteMs_ + kRequestSeconds * 1000LL
                        ? formatted("The request did not arrive whole within %lld seconds", kRequestSeconds)
                    : guard.stopSeenMs_ != 0 && now >= guard.stopSeenMs_ + kStallWhileOthersWaitMs
                        ? std::string("The server is stopping")
                        : std::string("The request stalled and was closed");
            return 0;
        }
        struct pollfd ready = {soap->socket, POLLIN, 0};
        const int waitMs = pollOnce ? 0 : static_cast<int>(std::min<int64_t>(limit - now, kWaitSliceMs));
        const int polled = poll(&ready, 1, waitMs);
        if (polled < 0 && errno != EINTR)
            return 0;
        if (polled <= 0) {
            if (pollOnce)
                return 0;
            continue;
        }
        const ssize_t got = recv(soap->socket, buffer, length, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (got <= 0) {
            guard.clientGone_ = true;
            if (guard.phase_ == Reading)
                guard.failure_ = "The client closed the connection during its request";
            return 0;
        }
        if (guard.phase_ == Waiting)
            guard.startRequest(nowMs());
        guard.lastByteMs_ = nowMs();
        return static_cast<size_t>(got);
    }
}

int ServingGuard::parseHeaders(struct soap* soap)
{
    ServingGuard& guard = of(soap);
    const int result = guard.runtimeParse_(soap);
    guard.headersDone_ = true;
    // The runtime counts this length down as it reads; the guard keeps it.
    guard.contentLength_ = soap->length;
    return result;
}

int ServingGuard::prepareReceive(struct soap* soap, const char* data, size_t length)
{
    ServingGuard& guard = of(soap);
    if (!guard.headersDone_) {
        // The runtime reads XML sent without HTTP headers as it is; with
        // headers, it hands the body over again once they are parsed.
        const unsigned char first = length > 0 ? static_cast<unsigned char>(data[0]) : 0;
        const bool firstBlock = !guard.sawFirstBlock_;
        const bool bare = firstBlock && (first == '<' || first >= 0xEF);
        guard.sawFirstBlock_ = true;
        // Bytes that start neither an HTTP request nor XML are refused before
        // the runtime waits for the rest of something it cannot read.
        if (firstBlock && !bare && !startsWithMethod(data, length))
            return guard.refuse("The request is no HTTP request");
        if (!bare)
            return SOAP_OK;
        guard.headersDone_ = true;
    }
    guard.bodyBytes_ += static_cast<long long>(length);
    // A body announced larger than the limit is refused at its first bytes
    // (the fault is built once the runtime has set up the request).
    if (guard.bodyBytes_ > kMaxRequestBytes || guard.contentLength_ > static_cast<unsigned long long>(kMaxRequestBytes))
        return guard.refuse(formatted("The request is larger than %lld bytes", kMaxRequestBytes));
    switch (guard.scan_.feed(data, length)) {
    case RequestScan::Fine:
        return SOAP_OK;
    case RequestScan::TooManyAttributes:
        return guard.refuse(
            formatted("An element of the request has more than %lld attributes", kMaxAttributesPerElement));
    case RequestScan::TooManyNamespaces:
        return guard.refuse(
            formatted("The request declares more than %lld namespaces in one scope", kMaxNamespacesInScope));
    case RequestScan::TooDeep:
        return guard.refuse(formatted("The request nests elements deeper than %lld levels", kMaxDepth));
    }
    return SOAP_OK;
}

int ServingGuard::send(struct soap* soap, const char* data, size_t length)
{
    ServingGuard& guard = of(soap);
    guard.answered_ = true;
    // Only a connection is waited on here; other output is the runtime's.
    if (!soap_valid_socket(soap->socket))
        return guard.runtimeSend_(soap, data, length);
    const int error = guard.sendAll(soap->socket, data, length);
    if (error != 0) {
        soap->errnum = error;
        return SOAP_EOF;
    }
    return SOAP_OK;
}

void ServingGuard::noteStop(int64_t now)
{
    if (stopSeenMs_ == 0 && host_.stopping())
        stopSeenMs_ = now;
}

int ServingGuard::sendAll(SOAP_SOCKET socket, const char* data, size_t length)
{
    int64_t progressMs = nowMs();
    while (length > 0) {
        const int64_t now = nowMs();
        noteStop(now);
        // A client that takes nothing for the idle time is given up, and
        // once the server stops, an answer has kStallWhileOthersWaitMs in all
        // to go out.
        int64_t limit = progressMs + kIdleSeconds * 1000LL;
        if (stopSeenMs_ != 0)
            limit = std::min(limit, stopSeenMs_ + kStallWhileOthersWaitMs);
        if (now >= limit)
            return ETIMEDOUT;
        struct pollfd ready = {socket, POLLOUT, 0};
        const int polled = poll(&ready, 1, static_cast<int>(std::min<int64_t>(limit - now, kWaitSliceMs)));
        if (polled < 0 && errno != EINTR)
            return errno;
        if (polled <= 0)
            continue;
        const ssize_t sent = ::send(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return errno;
        }
        data += sent;
        length -= static_cast<size_t>(sent);
        progressMs = nowMs();
    }
    return 0;
}

int ServingGuard::shutdownSocket(struct soap* soap, SOAP_SOCKET socket, int how)
{
    ServingGuard& guard = of(soap);
    // Where the runtime gave up on a request without answering (it met the
    // end of the input inside a value, the bytes were no HTTP it could read,
    // or the request ran out of time), the fault goes out here. A client
    // that left gets none.
    const bool unread = guard.phase_ == Reading && !guard.clientGone_;
    if ((guard.refused_ || unread) && !guard.answered_ && soap_valid_socket(socket)) {
        if (guard.failure_.empty())
            guard.failure_ = "The request is no HTTP request with a SOAP envelope";
        guard.sendFault(socket);
    }
    return guard.runtimeShutdown_(soap, socket, how);
}

void ServingGuard::sendFault(SOAP_SOCKET socket)
{
    answered_ = true;
    std::string text;
    for (char c : failure_)
        text += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault>"
        "<faultcode>SOAP-ENV:Client</faultcode><faultstring>" +
        text + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    const std::string answer = "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/xml; charset=utf-8\r\n"
                               "Content-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    sendAll(socket, answer.data(), answer.size());
}

void ServingGuard::answerUnreadRequest()
{
    if (phase_ != Reading || answered_ || clientGone_ || !soap_valid_socket(soap_->socket))
        return;
    if (failure_.empty())
        failure_ = "The request is no HTTP request with a SOAP envelope";
    sendFault(soap_->socket);
}

int ServingGuard::respond(struct soap* soap, int status, ULONG64 count)
{
    // A request refused for its shape is the client's fault in any case; the
    // runtime may have met the end of it in a state it reports otherwise.
    ServingGuard& guard = of(soap);
    if (guard.refused_ && status != SOAP_OK && status != SOAP_HTML && status != SOAP_FILE)
        status = SOAP_FAULT;
    return guard.runtimeResponse_(soap, status, count);
}

int ServingGuard::requestComplete(struct soap* soap)
{
    ServingGuard& guard = of(soap);
    if (!guard.host_.gate->enter()) {
        guard.failure_ = "The server is stopping";
        return SOAP_EOF;
    }
    guard.phase_ = Operating;
    return SOAP_OK;
}

int ServingGuard::afterResponse(struct soap* soap)
{
    ServingGuard& guard = of(soap);
    if (guard.phase_ == Operating)
        guard.host_.gate->leave();
    guard.phase_ = Waiting;
    ++guard.requestsServed_;
    guard.respondedMs_ = nowMs();
    guard.failure_.clear();
    // Waiting connections get this thread now rather than after the idle time.
    if (guard.host_.othersWaiting() || guard.host_.stopping())
        soap->keep_alive = 0;
    return SOAP_OK;
}
