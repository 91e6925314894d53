// MetaSessionStart and MetaSessionStop: a client's metadata session, beside its
// authorization session.
#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "soapH.h"

int qv__MetaSessionStart(struct soap* soap, struct qv__MetaSessionStartResponse& response)
{
    // kCheckNoMetaSession refuses the start when the call already carries a metadata session.
    return runServiceOperation(soap, "qv:MetaSessionStart", kCheckAuthorization | kCheckNoMetaSession,
                               [&](ServiceContext& context, SoapError&) {
                                   soap_default_qv__MetaSessionStartResponse(soap, &response);
                                   MetaSessionFactory* factory = MetaSessionFactory::getInstance();
                                   uint64_t handle = factory->newMetaSession();
                                   // New entries start kept; the context unkeeps it at the end.
                                   factory->keepMetaSession(handle).setOwner(context.authorizationHandle());
                                   // The new handle goes back in the reply header, for the client
                                   // to send on later calls.
                                   soap->header->qv__metaSession_handle = handle;
                                   // This tells the context which session it must unkeep when the
                                   // call ends.
                                   context.setMetaSessionHandle(handle);
                                   return true;
                               });
}

int qv__MetaSessionStop(struct soap* soap, struct qv__MetaSessionStopResponse& response)
{
    return runServiceOperation(soap, "qv:MetaSessionStop", kCheckAuthorization | kCheckMetaSession,
                               [&](ServiceContext& context, SoapError&) {
                                   soap_default_qv__MetaSessionStopResponse(soap, &response);
                                   // The handle is taken from the request header that the session
                                   // check was asked to validate.
                                   uint64_t handle = soap->header->qv__metaSession_handle;
                                   // Let go of the call guard before the session goes.
                                   context.releaseMetaSession();
                                   // The deletion comes only after the release above.
                                   MetaSessionFactory::getInstance()->deleteMetaSession(handle);
                                   return true;
                               });
}
