#include "app/korvcli/ClientSession.h"

#include <cstdio>
#include <cstring>

#include "app/korvessa2_0/soap/ServiceSoapMode.h"

ClientSession::ClientSession() : soap_(soap_new1(kServiceSoapMode))
{
    soap_default_SOAP_ENV__Header(soap_, &stored_);
    soap_default_SOAP_ENV__Header(soap_, &outgoing_);
}

ClientSession::~ClientSession()
{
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
    if (soap_->header) {
        stored_.qv__authorization_handle = soap_->header->qv__authorization_handle;
        stored_.qv__metaSession_handle = soap_->header->qv__metaSession_handle;
    }
    soap_->header = nullptr;
    soap_destroy(soap_);
    soap_end(soap_);
    soap_closesock(soap_);
    soap_->fault = nullptr;
}

namespace {

void printDetail(const SOAP_ENV__Detail* detail)
{
    // The runtime's own faults (a refused connection) carry a detail with no
    // typed content: that is no detail from the server.
    if (!detail || (!detail->fault && detail->__type == 0)) {
        printf("SOAP_ENV_Fault/SOAP_ENV__Detail=nil\n");
        return;
    }
    if (detail->__type != SOAP_TYPE_qv__Fault || !detail->fault) {
        printf("SOAP_ENV_Fault/SOAP_ENV__Detail/type=<unknown (%d)>\n", detail->__type);
        return;
    }
    const qv__Fault* fault = static_cast<const qv__Fault*>(detail->fault);
    printf("SOAP_ENV_Fault/SOAP_ENV__Detail/type=qv__Fault\n");
    printf("\tqv__Fault/__size = %d\n", fault->errors.__size);
    for (int i = 0; i < fault->errors.__size && fault->errors.__ptr; ++i) {
        const qv__Error& error = fault->errors.__ptr[i];
        printf("\t\tqv__Error/err_code = %d\n", static_cast<int>(error.err_code));
        printf("\t\tqv__Error/err_params/__size = %d\n", error.err_params.__size);
        for (int p = 0; p < error.err_params.__size && error.err_params.__ptr; ++p) {
            const qv__ErrorParam& param = error.err_params.__ptr[p];
            printf("\t\tqv__ErrorParam/param_type = %s\n", param.param_type ? param.param_type : "");
            printf("\t\tqv__ErrorParam/param_value = %s\n", param.param_value ? param.param_value : "");
        }
    }
}

void printCode(const SOAP_ENV__Code* code)
{
    if (!code) {
        printf("SOAP_ENV_Fault/SOAP_ENV__Code=nil\n");
        return;
    }
    printf("SOAP_ENV_Fault/SOAP_ENV__Code/SOAP_ENV__Value=%s\n", code->SOAP_ENV__Value ? code->SOAP_ENV__Value : "");
    if (code->SOAP_ENV__Subcode)
        printf("SOAP_ENV_Fault/SOAP_ENV__Code/SOAP_ENV__Subcode/SOAP_ENV__Value=%s\n",
               code->SOAP_ENV__Subcode->SOAP_ENV__Value ? code->SOAP_ENV__Subcode->SOAP_ENV__Value : "");
    else
        printf("SOAP_ENV_Fault/SOAP_ENV__Code/SOAP_ENV__Subcode=nil\n");
}

} // namespace

void ClientSession::printFault(const char* message)
{
    const SOAP_ENV__Fault* fault = soap_->fault;
    if (!fault)
        return;
    printf("%s\n", message);
    const char* reason = fault->SOAP_ENV__Reason ? fault->SOAP_ENV__Reason->SOAP_ENV__Text : nullptr;
    printf("SOAP_ENV_Fault/SOAP_ENV__Reason=%s\n", reason ? reason : "nil");
    printDetail(fault->detail ? fault->detail : fault->SOAP_ENV__Detail);
    printCode(fault->SOAP_ENV__Code);
    printSummary();
    fflush(stdout);
}

void ClientSession::printSummary()
{
    // The runtime's report in one line a user can read: the service's message
    // with its error code, or the runtime's own text (a refused connection)
    // with what it says of the cause.
    const char* text = soap_fault_string(soap_);
    const char* code = soap_fault_subcode(soap_);
    const char* detail = soap_fault_detail(soap_);
    const char* why = code && strncmp(code, "qv:", 3) == 0 ? code : detail;
    if (why && *why)
        printf("Error: %s (%s)\n", text && *text ? text : "no message", why);
    else
        printf("Error: %s\n", text && *text ? text : "no message");
}

bool ClientSession::startSession(const ConnectionSettings& settings)
{
    const std::string url = settings.endpoint();
    std::string password = settings.getPassword() ? settings.getPassword() : "";
    qv__SessionStartResponse startResponse;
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
