#pragma once
// The per-call context of a web-service operation: checks the request's SOAP
// header against what the operation needs, and keeps the client's session and
// metadata session for exactly the length of the call. Whatever it kept is
// unkept when it goes, also when an exception leaves the call.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <stdsoap2.h>

#include "app/korvessa2_0/core/handles/HandleValue.h"
#include "app/korvessa2_0/service/errors/SoapError.h"

class Session;
class MetaSession;

// Bits of the flags an operation passes to ServiceContext::check.
enum ServiceCheckFlags {
    kCheckNoAuthorization = 1, // authorization-handle must be 0
    kCheckAuthorization = 2, // authorization-handle must name a live session
    kCheckNoMetaSession = 4, // metaSession-handle must be 0
    kCheckMetaSession = 8, // metaSession-handle must name a live metadata session
};

class ServiceContext {
public:
    ServiceContext(struct soap* soap, const char* operationName);
    ~ServiceContext();
    ServiceContext(const ServiceContext&) = delete;
    ServiceContext& operator=(const ServiceContext&) = delete;

    // Tests the header in a fixed order (present, then the four bits) and
    // keeps what the flags ask for. On the first failed condition adds its one
    // error, unkeeps whatever it kept and answers false.
    bool check(SoapError& errors, int flags);

    // Copies of the kept sessions (empty handles before check kept them).
    Session getSession() const;
    MetaSession getMetaSession() const;
    struct soap* soap() const { return soap_; }
    // The caller's authorization handle while its session is kept; all ones
    // otherwise. Objects a session made carry it as their owner.
    uint64_t authorizationHandle() const { return authorizationHandle_; }
    const char* operationName() const { return operationName_.c_str(); }

    void releaseSession();
    void releaseMetaSession();
    // Records a handle made by this call as the one to unkeep at the end
    // (new handles start kept); all ones is ignored.
    void setAuthorizationHandle(uint64_t handle);
    void setMetaSessionHandle(uint64_t handle);

private:
    bool keepSession(uint64_t handle);
    bool keepMetaSession(uint64_t handle);

    struct soap* soap_;
    std::string operationName_;
    uint64_t authorizationHandle_ = kNoHandle;
    std::unique_ptr<Session> session_;
    uint64_t metaSessionHandle_ = kNoHandle;
    std::unique_ptr<MetaSession> metaSession_;
    // Held while the metadata session is kept: calls on one session take turns.
    std::unique_lock<std::mutex> metaSessionCall_;
};
