/*
 * Holds what one call keeps of its header. check validates the handles against the flags and keeps
 * the authorization and metadata sessions, and the release methods give them back. A kept metadata
 * session's call guard stays locked from check until releaseMetaSession, so calls on that session
 * run one at a time. Both releases clear their handle first, so both the frame and the destructor
 * can call them.
 */
#include "app/korvessa2_0/service/frame/ServiceContext.h"

#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/core/handles/RefusedHandleLog.h"
#include "app/korvessa2_0/service/session/Session.h"
#include "app/korvessa2_0/service/session/SessionMgr.h"
#include "soapH.h"

ServiceContext::ServiceContext(struct soap* soap, const char* operationName)
    : soap_(soap), operationName_(operationName ? operationName : "")
{ }

ServiceContext::~ServiceContext()
{
    // The frame releases both on its normal way out, where a cancellation may
    // pass; here only an exception is leaving, and nothing may throw.
    try {
        releaseMetaSession();
        releaseSession();
    } catch (...) { }
}

Session ServiceContext::getSession() const
{
    // With no session kept, a default Session is returned.
    return session_ ? *session_ : Session();
}

MetaSession ServiceContext::getMetaSession() const
{
    return metaSession_ ? *metaSession_ : MetaSession();
}

bool ServiceContext::check(SoapError& errors, int flags)
{
    const SOAP_ENV__Header* header = soap_->header;
    bool passed = false;
    // Only the first failing test adds an error. The metadata tests come after keepSession because
    // the owner check compares against the authorization handle it sets.
    if (!header) {
        errors.add(5);
    } else if ((flags & kCheckNoAuthorization) && header->qv__authorization_handle != 0) {
        errors.add(6, "Authorization id", 0);
    } else if ((flags & kCheckAuthorization) && !keepSession(header->qv__authorization_handle)) {
        errors.add(8);
    } else if ((flags & kCheckNoMetaSession) && header->qv__metaSession_handle != 0) {
        errors.add(6, "Meta session id", 0);
    } else if ((flags & kCheckMetaSession) && !keepMetaSession(header->qv__metaSession_handle)) {
        errors.add(164);
    } else {
        passed = true;
    }
    // For example, with both session flags, a valid authorization handle and another session's
    // metadata handle: the session is kept, code 164 is added, and the session is released again
    // here.
    if (!passed) {
        releaseMetaSession();
        releaseSession();
    }
    return passed;
}

bool ServiceContext::keepSession(uint64_t handle)
{
    SessionMgr* sessions = SessionMgr::getInstance();
    try {
        // A missing manager, or a handle it rejects by returning null or throwing
        // HandleMgrJanitorBadHandle, gives false with nothing kept.
        Session* session = sessions ? sessions->keepAuthorizationHandle(handle) : nullptr;
        if (!session)
            return false;
        authorizationHandle_ = handle;
        session_.reset(new Session(*session));
        return true;
    } catch (const HandleMgrJanitorBadHandle&) {
        return false;
    }
}

bool ServiceContext::keepMetaSession(uint64_t handle)
{
    MetaSessionFactory* factory = MetaSessionFactory::getInstance();
    if (!factory)
        return false;
    try {
        metaSession_.reset(new MetaSession(factory->keepMetaSession(handle)));
    } catch (const HandleMgrJanitorBadHandle&) {
        return false;
    }
    // A metadata session serves only the authorization session that started it.
    if (metaSession_->getOwner() != authorizationHandle_ || authorizationHandle_ == kNoHandle) {
        metaSession_.reset();
        factory->unKeepMetaSession(handle);
        RefusedHandleLog::note("Meta Session Factory: another session's handle", handle);
        return false;
    }
    metaSessionHandle_ = handle;
    // Held until releaseMetaSession, which serializes calls on this metadata session.
    metaSessionCall_ = std::unique_lock<std::mutex>(metaSession_->callGuard().native());
    return true;
}

void ServiceContext::releaseSession()
{
    if (authorizationHandle_ == kNoHandle)
        return;
    // The handle is cleared before unkeeping, so a second call, such as the destructor's after the
    // frame's, does nothing.
    uint64_t handle = authorizationHandle_;
    authorizationHandle_ = kNoHandle;
    if (SessionMgr* sessions = SessionMgr::getInstance()) {
        try {
            sessions->unKeepAuthorizationHandle(handle);
        } catch (const HandleMgrJanitorBadHandle&) {
            // Deleted during the call (SessionStop): nothing left to unkeep.
        }
    }
}

void ServiceContext::releaseMetaSession()
{
    // The guard is unlocked before unkeeping, even when no handle is held.
    if (metaSessionCall_.owns_lock())
        metaSessionCall_.unlock();
    if (metaSessionHandle_ == kNoHandle)
        return;
    uint64_t handle = metaSessionHandle_;
    metaSessionHandle_ = kNoHandle;
    if (MetaSessionFactory* factory = MetaSessionFactory::getInstance()) {
        try {
            factory->unKeepMetaSession(handle);
        } catch (const HandleMgrJanitorBadHandle&) {
            // Deleted during the call (MetaSessionStop).
        }
    }
}

void ServiceContext::setAuthorizationHandle(uint64_t handle)
{
    // A handle set here is unkept by releaseSession at the end of the call, like a kept one;
    // kNoHandle is ignored.
    if (handle != kNoHandle)
        authorizationHandle_ = handle;
}

void ServiceContext::setMetaSessionHandle(uint64_t handle)
{
    if (handle != kNoHandle)
        metaSessionHandle_ = handle;
}
