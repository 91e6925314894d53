#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <stdsoap2.h>

#include "app/korvessa2_0/core/server/RequestScan.h"

class ServingGate;

// Keeps one serving thread's SOAP context within ServingLimits. It takes over
// the context's receive function and hooks (installed once, with the guard
// as the context's user data) and follows each connection through its
// requests:
//
//   waiting for a request --first byte--> reading it --complete--> operation
//        ^                                                            |
//        +------------------------- response sent --------------------+
//
// While waiting, a new connection has kFirstByteSeconds and a kept-alive one
// kIdleSeconds, but gives its thread back at once when accepted connections
// wait for one. While reading, the request has kRequestSeconds from its first
// byte and kIdleSeconds between bytes (kStallWhileOthersWaitMs when others
// wait or the server stops, and no more than that from the moment the thread
// saw the stop), its body is held to kMaxRequestBytes and watched
// by a RequestScan. A request refused for its size or shape, one that is no
// HTTP or SOAP the runtime can read and one that ran out of time get an HTTP
// 500 answer with a SOAP fault; a client that went quiet between requests,
// or left, is closed.
//
// Receives and sends wait in slices of kWaitSliceMs, so a stop or a waiting
// connection is seen within one; once the server stops, an answer has
// kStallWhileOthersWaitMs to go out. Each context is used by one thread at a
// time.
class ServingGuard {
public:
    struct Host {
        std::function<bool()> othersWaiting; // accepted connections wait for a thread
        std::function<bool()> stopping;
        ServingGate* gate; // operations run only through it
    };

    ServingGuard(struct soap* soap, Host host);
    ServingGuard(const ServingGuard&) = delete;
    ServingGuard& operator=(const ServingGuard&) = delete;

    // The context's socket was accepted at acceptedMs (monotonic clock).
    void beginConnection(int64_t acceptedMs);
    // Leaves the gate when the connection ended inside an operation.
    void endConnection();
    // After the runtime gave up on the connection: a request that began
    // (bytes came, the client did not leave) but got no answer gets the HTTP
    // 500 fault now.
    void answerUnreadRequest();
    // Why the last request of the connection failed, for one log line; empty
    // when it did not, or when the client only went quiet between requests.
    std::string failure() const;

    static int64_t nowMs();

private:
    enum Phase { Waiting, Reading, Operating };

    static ServingGuard& of(struct soap* soap);
    static size_t receive(struct soap* soap, char* buffer, size_t length);
    static int parseHeaders(struct soap* soap);
    static int prepareReceive(struct soap* soap, const char* data, size_t length);
    static int requestComplete(struct soap* soap);
    static int afterResponse(struct soap* soap);
    static int send(struct soap* soap, const char* data, size_t length);
    static int shutdownSocket(struct soap* soap, SOAP_SOCKET socket, int how);
    static int respond(struct soap* soap, int status, ULONG64 count);
    // Sends the HTTP 500 answer with a SOAP fault whose text is failure_.
    void sendFault(SOAP_SOCKET socket);
    // Sends the bytes in wait slices; 0, or the error number (ETIMEDOUT when
    // the client took too long or the server stops).
    int sendAll(SOAP_SOCKET socket, const char* data, size_t length);
    // Notes the moment this thread first saw the server stopping.
    void noteStop(int64_t now);

    // The receive's time limit at this moment, or 0 to give up at once.
    int64_t receiveLimit(int64_t now) const;
    int refuse(const std::string& reason);
    void startRequest(int64_t now);

    struct soap* soap_;
    Host host_;
    int (*runtimeParse_)(struct soap*);
    int (*runtimeSend_)(struct soap*, const char*, size_t);
    int (*runtimeShutdown_)(struct soap*, SOAP_SOCKET, int);
    int (*runtimeResponse_)(struct soap*, int, ULONG64);
    bool clientGone_ = false; // the client closed its side during the request
    bool refused_ = false; // a fault is owed for this request
    bool answered_ = false; // something was sent for it
    Phase phase_ = Waiting;
    int requestsServed_ = 0;
    int64_t acceptedMs_ = 0;
    int64_t firstByteMs_ = 0;
    int64_t lastByteMs_ = 0;
    int64_t respondedMs_ = 0;
    // When this thread first saw the server stopping; 0 before. A stop is
    // never taken back, so it is kept across connections.
    int64_t stopSeenMs_ = 0;
    bool headersDone_ = false;
    unsigned long long contentLength_ = 0; // announced by the headers; 0 when none
    bool sawFirstBlock_ = false;
    long long bodyBytes_ = 0;
    std::string failure_;
    RequestScan scan_;
};
