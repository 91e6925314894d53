// The logger's SOAP fault printer, kept apart so that only it needs the SOAP runtime.
#include <stdsoap2.h>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/log/LoggerImp.h"

bool Logger::printSoapFault(struct soap* soap)
{
    return static_cast<LoggerImp&>(body()).printSoapFault(soap);
}

bool LoggerImp::printSoapFault(struct soap* soap)
{
    RWMutexLock::LockGuard guard(lock_);
    if (flags_ & Logger::ToStdout) {
        soap_print_fault(soap, stdout);
        fflush(stdout);
    }
    if (flags_ & Logger::ToStderr) {
        soap_print_fault(soap, stderr);
        fflush(stderr);
    }
    if ((flags_ & Logger::ToFile) && file_) {
        soap_print_fault(soap, file_);
        fflush(file_);
    }
    return true;
}
