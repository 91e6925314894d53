#pragma once
// The frame every web-service operation runs in: the serving thread shows the
// operation as its activity, the header is checked against the operation's
// flags and its sessions are kept for the call, any exception that escapes the
// work becomes an error code (a RepositoryFailure code 30, as a failed
// statement of the operation), and a failed call answers with the fault built
// from its error list.
//
//     int qv__Describe(struct soap* soap, enum qv__DescriptionType type, qv__DescribeResponse& response)
//     {
//         return runServiceOperation(soap, "qv:Describe", kCheckAuthorization,
//                                    [&](ServiceContext& context, SoapError& errors) {
//                                        soap_default_qv__DescribeResponse(soap, &response);
//                                        ...
//                                        return true; // success; false after adding errors
//                                    });
//     }
//
// Required request fields are guarded before the frame, with KORV_NULL_GUARD:
// a null one is logged and answered by the runtime's own nil fault.

#include <functional>

#include <stdsoap2.h>

#include "app/korvessa2_0/service/errors/SoapError.h"
#include "app/korvessa2_0/service/errors/SoapFault.h"
#include "app/korvessa2_0/service/frame/ServiceContext.h"

using ServiceWork = std::function<bool(ServiceContext&, SoapError&)>;

enum class FrameHeader { AsSent, CreateIfMissing };

// Returns SOAP_OK, or SOAP_FAULT with the fault in the context.
int runServiceOperation(struct soap* soap, const char* operationName, int checkFlags, const ServiceWork& work,
                        FrameHeader header = FrameHeader::AsSent);

// The base name of a source path, as error parameters and log lines show it.
const char* sourceBaseName(const char* path);

struct CaughtException;

// Where a caught exception becomes a SOAP error: logs it and adds error 23
// (the server's own exception), 24 (the toolkit's RWxmsg) or 25 (anything
// else), naming the file and line that caught it.
void addExceptionError(SoapError& errors, const CaughtException& caught, const char* file, int line);

#define KORV_NULL_GUARD(field, name)                                                                                   \
    do {                                                                                                               \
        if (!(field)) {                                                                                                \
            logNullElement(name, sourceBaseName(__FILE__), __LINE__);                                                  \
            return SOAP_NULL;                                                                                          \
        }                                                                                                              \
    } while (0)
