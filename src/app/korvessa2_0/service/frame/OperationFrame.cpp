/*
 * Runs each web-service operation. runServiceOperation marks the thread's activity, checks the
 * header through ServiceContext and runs the work. It then releases the kept sessions and, when
 * the call failed, converts the error list into the fault. addExceptionError turns any other
 * escaping exception into codes 23 to 25.
 */
#include "app/korvessa2_0/service/frame/OperationFrame.h"

#include <cstring>

#include "app/korvessa2_0/core/exception/CaughtException.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/RepositoryFailure.h"
#include "app/korvessa2_0/core/server/ThreadActivity.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWRunnableSelf.h"
#include "soapH.h"

const char* sourceBaseName(const char* path)
{
    // For example, "src/app/x/OperationFrame.cpp" gives "OperationFrame.cpp", and a path with no
    // slash comes back whole.
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void addExceptionError(SoapError& errors, const CaughtException& caught, const char* file, int line)
{
    switch (caught.kind) {
    case CaughtException::Kind::Korvessa:
        Logger::log(logger, Logger::Error, 0, "Caught (%s, %d) KorvessaException::%s, msg : %s", file, line,
                    caught.name.c_str(), caught.message.c_str());
        errors.add(23, file, line, caught.name.c_str(), caught.message.c_str());
        break;
    case CaughtException::Kind::Platform:
        Logger::log(logger, Logger::Error, 0, "Caught RWxmsg, msg : %s", caught.message.c_str());
        errors.add(24, file, line, caught.message.c_str());
        break;
    default:
        Logger::log(logger, Logger::Error, 0, "Caught unrecognized exception");
        errors.add(25, file, line);
    }
}

int runServiceOperation(struct soap* soap, const char* operationName, int checkFlags, const ServiceWork& work,
                        FrameHeader header)
{
    ThreadActivity activity(rwRunnable(), operationName);
    SoapError errors(operationName);
    // The result starts as a fault, so only a passed check and a work returning true give SOAP_OK.
    int result = SOAP_FAULT;
    try {
        // A header made here has all its fields at their defaults before the check reads it.
        if (header == FrameHeader::CreateIfMissing && !soap->header) {
            soap->header = soap_new_SOAP_ENV__Header(soap);
            soap_default_SOAP_ENV__Header(soap, soap->header);
        }
        ServiceContext context(soap, operationName);
        // The work runs only after the check passes; a failed check has already released whatever
        // it kept.
        if (context.check(errors, checkFlags) && work(context, errors))
            result = SOAP_OK;
        context.releaseMetaSession();
        context.releaseSession();
    } catch (const RWCancellation&) {
        // Cancellation passes through without a fault, and the context's destructor still releases
        // the sessions.
        throw;
    } catch (const RepositoryFailure& failure) {
        // Answered as a failed statement of the operation is.
        Logger::log(logger, Logger::Error, 0, "%s: %s", operationName, failure.getMessage());
        addPersistenceError(errors, failure);
        result = SOAP_FAULT;
    } catch (...) {
        // The file and line given are this catch's own, not the place the exception was thrown.
        addExceptionError(errors, describeCurrentException(), sourceBaseName(__FILE__), __LINE__);
        result = SOAP_FAULT;
    }
    // A work that returned false without adding errors gets SOAP_FAULT with no fault set, since
    // soapErrorToFault ignores an empty list.
    if (result == SOAP_FAULT)
        soapErrorToFault(errors, soap);
    return result;
}
