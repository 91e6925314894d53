/*
 * Keeps one gSOAP context and two copies of the session header for a client conversation. call
 * brackets every stub between beginCall, which sends a copy of the stored handles, and endCall,
 * which takes the handles back from the response, records whether the service answered and
 * releases the call's memory and connection. startSession and stopSession are two such calls each,
 * in a fixed order, and printFault turns a failed call into text through describeCallFailure.
 */
#include "app/korvcli/ClientSession.h"

#include <cstdio>

#include "app/korvcli/CallFailure.h"
#include "app/korvessa2_0/soap/ServiceSoapMode.h"

ClientSession::ClientSession() : soap_(soap_new1(kServiceSoapMode))
{
    // Both headers start defaulted, so the first request, SessionStart, goes out with no handles
    // set.
    soap_default_SOAP_ENV__Header(soap_, &stored_);
    soap_default_SOAP_ENV__Header(soap_, &outgoing_);
}

ClientSession::~ClientSession()
{
    // The context's header may still point at outgoing_, a member of this object; it is detached
    // before the context is released, as endCall does.
    soap_->header = nullptr;
    soap_destroy(soap_);
    soap_end(soap_);
    soap_free(soap_);
}

void ClientSession::beginCall()
{
    // The runtime may read the response header into the attached record, so
    // the request goes out from a copy and stored_ changes only in endCall.
    outgoing_ = stored_;
    soap_->header = &outgoing_;
}

void ClientSession::endCall()
{
    // An answer of the service, a fault included: the server is ours.
    if (soap_->error == SOAP_OK || soap_->error == SOAP_FAULT)
        answered_ = true;
    // Copies the two handles out of whatever header the call left attached, before that header is
    // detached and the call's memory released below.
    if (soap_->header) {
        stored_.qv__authorization_handle = soap_->header->qv__authorization_handle;
        stored_.qv__metaSession_handle = soap_->header->qv__metaSession_handle;
    }
    soap_->header = nullptr;
    soap_destroy(soap_);
    soap_end(soap_);
    soap_closesock(soap_);
    // The fault record lay in the call's memory released just above; clearing the pointer keeps a
    // later printFault from reading it.
    soap_->fault = nullptr;
}

bool ClientSession::faultFields_ = false;

void ClientSession::printFault(const char* message)
{
    const CallFailure failure = describeCallFailure(soap_, message, answered_);
    printf("%s\n", failure.what.c_str());
    if (!failure.hint.empty())
        printf("%s\n", failure.hint.c_str());
    if (faultFields_)
        printFaultFields(soap_);
    fflush(stdout);
}

bool ClientSession::startSession(const ConnectionSettings& settings)
{
    const std::string url = settings.endpoint();
    std::string password = settings.getPassword() ? settings.getPassword() : "";
    qv__SessionStartResponse startResponse;
    // The password is copied into a string because the stub takes a mutable char pointer; an
    // absent password sends the empty text.
    if (!call("qv:SessionStart() failed", startResponse, soap_default_qv__SessionStartResponse, [&](struct soap* soap) {
            return soap_call_qv__SessionStart(soap, url.c_str(), nullptr, &password[0], startResponse);
        }))
        return false;
    // A failed MetaSessionStart leaves the authorization session open; the
    // server's idle expiry ends it.
    qv__MetaSessionStartResponse metaResponse;
    return call(
        "qv:MetaSessionStart() failed", metaResponse, soap_default_qv__MetaSessionStartResponse,
        [&](struct soap* soap) { return soap_call_qv__MetaSessionStart(soap, url.c_str(), nullptr, metaResponse); });
}

bool ClientSession::stopSession(const ConnectionSettings& settings)
{
    const std::string url = settings.endpoint();
    qv__MetaSessionStopResponse metaResponse;
    if (!call(
            "qv:MetaSessionStop() failed", metaResponse, soap_default_qv__MetaSessionStopResponse,
            [&](struct soap* soap) { return soap_call_qv__MetaSessionStop(soap, url.c_str(), nullptr, metaResponse); }))
        return false;
    qv__SessionStopResponse stopResponse;
    return call("qv:SessionStop() failed", stopResponse, soap_default_qv__SessionStopResponse,
                [&](struct soap* soap) { return soap_call_qv__SessionStop(soap, url.c_str(), nullptr, stopResponse); });
}
