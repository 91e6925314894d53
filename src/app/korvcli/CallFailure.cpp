/*
 * Turns a failed call of the gSOAP runtime into a one-line message and an optional hint for the
 * command-line user, and prints a fault's fields for diagnosis. describeCallFailure sorts the
 * runtime's error into three cases: a failed connection, an answer from something other than this
 * service, or a fault carrying a message. The helpers read the runtime's soap struct and its
 * fault, whose detail may hold the service's qv__Fault list of error codes. printFaultFields
 * writes every fault field to stdout and then the runtime's own report.
 */
#include "app/korvcli/CallFailure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "soapH.h"

namespace {

// The server the call went to, as the runtime resolved the endpoint.
std::string peerOf(const struct soap* soap)
{
    // When host is empty, the endpoint text itself is shown.
    if (soap->host[0])
        return std::string(soap->host) + ":" + std::to_string(soap->port);
    return soap->endpoint;
}

const qv__Fault* serviceFault(const struct soap* soap)
{
    const SOAP_ENV__Fault* fault = soap->fault;
    if (!fault)
        return nullptr;
    // The runtime may fill either of the two detail fields; only a detail typed as qv__Fault with
    // content is taken.
    const SOAP_ENV__Detail* detail = fault->detail ? fault->detail : fault->SOAP_ENV__Detail;
    if (!detail || detail->__type != SOAP_TYPE_qv__Fault || !detail->fault)
        return nullptr;
    return static_cast<const qv__Fault*>(detail->fault);
}

bool listsErrorCode(const qv__Fault* fault, qv__ErrorCode code)
{
    // A null fault or an empty error list answers false.
    for (int i = 0; fault && fault->errors.__ptr && i < fault->errors.__size; ++i)
        if (fault->errors.__ptr[i].err_code == code)
            return true;
    return false;
}

std::string text(const char* value)
{
    return value ? value : "";
}

// The runtime's message and what it names as the cause: the service's error
// code for a fault of the service, else the runtime's detail.
std::string runtimeMessage(struct soap* soap)
{
    const std::string message = text(soap_fault_string(soap));
    const std::string code = text(soap_fault_subcode(soap));
    // A subcode starting with "qv:" is the service's error code and is named as the cause;
    // otherwise the runtime's detail text is. So message M with subcode qv:X gives "M (qv:X)", and
    // an empty message reads "no message".
    const std::string why = code.compare(0, 3, "qv:") == 0 ? code : text(soap_fault_detail(soap));
    const std::string said = message.empty() ? "no message" : message;
    return why.empty() ? said : said + " (" + why + ")";
}

bool isHttpStatus(int error)
{
    // The runtime reports an HTTP status as the error value itself, so 100 to 599 are statuses.
    return error >= 100 && error < 600;
}

// An answer that came from something other than this service: no answer at
// all, no HTTP, an HTTP status, or a body that is no SOAP message of ours.
bool isForeignAnswer(int error)
{
    switch (error) {
    case SOAP_EOF:
    case SOAP_HTTP_ERROR:
    case SOAP_TAG_MISMATCH:
    case SOAP_SYNTAX_ERROR:
    case SOAP_NO_TAG:
    case SOAP_TYPE:
    case SOAP_VERSIONMISMATCH:
    case SOAP_EMPTY:
        return true;
    default:
        return isHttpStatus(error);
    }
}

std::string foreignAnswer(struct soap* soap)
{
    // The runtime meets the end of the connection also after bytes that were
    // no HTTP status line: what it read tells the two apart.
    if (soap->error == SOAP_EOF && soap->count == 0)
        return "the connection was closed without an answer";
    // Some bytes were read, but the connection ended before they formed an HTTP answer.
    if (soap->error == SOAP_EOF)
        return "its answer was no HTTP answer";
    if (isHttpStatus(soap->error))
        return "it answered with HTTP status " + std::to_string(soap->error);
    if (soap->error == SOAP_HTTP_ERROR)
        return "its answer was no HTTP answer";
    // A body was read but was no SOAP message of this service, so the runtime's own message is
    // attached.
    return "its answer was no message of this service (" + runtimeMessage(soap) + ")";
}

const char kUrlHint[] = "Start the server there, or name its host and port with -url HOST:PORT (without -url, "
                        "korvcli takes the port from server.listen_port in korvessa.cfg).";

} // namespace

CallFailure describeCallFailure(struct soap* soap, const char* operationFailed, bool serviceAnswered)
{
    const std::string failed = std::string(operationFailed) + ": ";
    const std::string peer = peerOf(soap);
    CallFailure result;
    if (soap->error == SOAP_TCP_ERROR) {
        // ECONNREFUSED means nothing accepted the connection at that port; any other TCP failure
        // carries the runtime's message.
        if (soap->errnum == ECONNREFUSED)
            result.what = failed + "nothing listens at " + peer + " (connection refused)";
        else
            result.what = failed + "no connection to " + peer + ": " + runtimeMessage(soap);
        // Every TCP failure gets the hint about starting the server or passing -url.
        result.hint = kUrlHint;
        return result;
    }
    if (isForeignAnswer(soap->error)) {
        // serviceAnswered tells whether this service has already answered. If it has not, the
        // message says no service answered at the peer; if it has, an end of connection is
        // reported as this call ending without an answer.
        if (!serviceAnswered)
            result.what = "No korvessa service answered at " + peer + ": " + foreignAnswer(soap) + ".";
        else if (soap->error == SOAP_EOF)
            result.what = failed + "the connection to " + peer + " ended without an answer";
        else
            result.what = failed + foreignAnswer(soap);
        return result;
    }
    // Any other error is a fault with the runtime's message and its cause.
    result.what = failed + runtimeMessage(soap);
    // Only a fault that lists the bad-password code gets the hint about password.txt and -p.
    if (listsErrorCode(serviceFault(soap), qvErrBadPassword))
        result.hint = "The service password is the first line of password.txt in the server's shared/conf: run "
                      "korvcli in that folder, or give the password with -p PASSWORD.";
    return result;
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
    // A detail of any other type is shown by its type number only.
    if (detail->__type != SOAP_TYPE_qv__Fault || !detail->fault) {
        printf("SOAP_ENV_Fault/SOAP_ENV__Detail/type=<unknown (%d)>\n", detail->__type);
        return;
    }
    const qv__Fault* fault = static_cast<const qv__Fault*>(detail->fault);
    printf("SOAP_ENV_Fault/SOAP_ENV__Detail/type=qv__Fault\n");
    printf("\tqv__Fault/__size = %d\n", fault->errors.__size);
    // Each error prints its code, then the type and value of each of its parameters, with null
    // strings printed as empty.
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

void printFaultFields(struct soap* soap)
{
    // Without a fault, only the runtime's own report is printed.
    if (const SOAP_ENV__Fault* fault = soap->fault) {
        const char* reason = fault->SOAP_ENV__Reason ? fault->SOAP_ENV__Reason->SOAP_ENV__Text : nullptr;
        printf("SOAP_ENV_Fault/SOAP_ENV__Reason=%s\n", reason ? reason : "nil");
        printDetail(fault->detail ? fault->detail : fault->SOAP_ENV__Detail);
        printCode(fault->SOAP_ENV__Code);
    }
    // The printed fields are flushed before the runtime writes its own report to stdout.
    fflush(stdout);
    soap_print_fault(soap, stdout);
}
