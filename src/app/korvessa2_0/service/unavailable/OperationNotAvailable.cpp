/*
 * Answers an operation this server rejects with a receiver-side SOAP fault whose detail names that
 * operation.
 */
#include "app/korvessa2_0/service/unavailable/OperationNotAvailable.h"

#include <string>

#include <stdsoap2.h>

int operationNotAvailable(struct soap* soap, const char* operation)
{
    std::string detail = std::string("The operation qv:") + operation + " is not available on this server.";
    return soap_receiver_fault(soap, "Operation not available", detail.c_str());
}
