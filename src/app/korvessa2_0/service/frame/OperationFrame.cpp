#include "app/korvessa2_0/service/frame/OperationFrame.h"

#include <cstring>

#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/server/ThreadActivity.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWRunnableSelf.h"
#include "platform/kit/RWxmsg.h"
#include "soapH.h"

const char* sourceBaseName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int runServiceOperation(struct soap* soap, const char* operationName, int checkFlags, const ServiceWork& work,
                        FrameHeader header)
{
    ThreadActivity activity(rwRunnable(), operationName);
    SoapError errors(operationName);
    int result = SOAP_FAULT;
    const char* file = sourceBaseName(__FILE__);
    try {
        if (header == FrameHeader::CreateIfMissing && !soap->header) {
            soap->header = soap_new_SOAP_ENV__Header(soap);
            soap_default_SOAP_ENV__Header(soap, soap->header);
        }
        ServiceContext context(soap, operationName);
        if (context.check(errors, checkFlags) && work(context, errors))
            result = SOAP_OK;
        context.releaseMetaSession();
        context.releaseSession();
    } catch (const RWCancellation&) {
        throw;
    } catch (const KorvessaException& e) {
        int line = __LINE__ - 1;
        Logger::log(logger, Logger::Error, 0, "Caught (%s, %d) KorvessaException::%s, msg : %s", file, line,
                    e.getName(), e.getMessage());
        errors.add(23, file, line, e.getName(), e.getMessage());
        result = SOAP_FAULT;
    } catch (const RWxmsg& e) {
        int line = __LINE__ - 1;
        Logger::log(logger, Logger::Error, 0, "Caught RWxmsg, msg : %s", e.why());
        errors.add(24, file, line, e.why());
        result = SOAP_FAULT;
    } catch (...) {
        int line = __LINE__ - 1;
        Logger::log(logger, Logger::Error, 0, "Caught unrecognized exception");
        errors.add(25, file, line);
        result = SOAP_FAULT;
    }
    if (result == SOAP_FAULT)
        soapErrorToFault(errors, soap);
    return result;
}
