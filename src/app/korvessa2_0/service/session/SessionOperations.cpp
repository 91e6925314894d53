// SessionStart and SessionStop: a client's authorization session.
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "app/korvessa2_0/service/session/SessionMgr.h"
#include "soapH.h"

// Runs without an authorization check, since this is the call that hands one out. The frame
// creates the header when the request has none, because the new handle is written into it.
int qv__SessionStart(struct soap* soap, char* password, struct qv__SessionStartResponse& response)
{
    return runServiceOperation(
        soap, "qv:SessionStart", kCheckNoAuthorization,
        [&](ServiceContext& context, SoapError& errors) {
            soap_default_qv__SessionStartResponse(soap, &response);
            SessionMgr* sessions = SessionMgr::getInstance();
            // A missing session manager and a wrong password both answer error 7, so the client
            // cannot tell them apart.
            if (!sessions || !sessions->checkPassword(password)) {
                errors.add(7);
                return false;
            }
            uint64_t handle = sessions->newAuthorizationHandle();
            // The handle goes back to the client in the reply header, where SessionStop reads it
            // later.
            soap->header->qv__authorization_handle = handle;
            // New sessions start in use; the end of this call makes it idle.
            context.setAuthorizationHandle(handle);
            return true;
        },
        FrameHeader::CreateIfMissing);
}

int qv__SessionStop(struct soap* soap, struct qv__SessionStopResponse& response)
{
    return runServiceOperation(soap, "qv:SessionStop", kCheckAuthorization, [&](ServiceContext& context, SoapError&) {
        soap_default_qv__SessionStopResponse(soap, &response);
        // The session is deleted, which ends what it made, before the context lets go of it, so
        // the call's end finds the handle already gone.
        SessionMgr::getInstance()->deleteAuthorizationHandle(soap->header->qv__authorization_handle);
        context.releaseSession();
        return true;
    });
}
