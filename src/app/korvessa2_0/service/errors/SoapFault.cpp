/*
 * Turns an error list into a gSOAP fault, and adds repository and agent failures to a list.
 * soapErrorToFault first sets the sender fault. It then converts each element with
 * toSoapErrorElement into the context's memory and hangs the result in the fault's detail.
 */
#include "app/korvessa2_0/service/errors/SoapFault.h"

#include "app/korvessa2_0/agent/channel/RHSError.h"
#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/RepositoryFailure.h"
#include "soapH.h"

void toSoapErrorElement(struct soap* soap, const ErrorElement& element, qv__Error& error)
{
    soap_default_qv__Error(soap, &error);
    error.err_code = static_cast<qv__ErrorCode>(element.getCode());
    error.err_params.__size = element.getParamCount();
    // Arrays and strings are allocated in the soap context, so they live as long as the reply. An
    // element without parameters leaves a null array.
    error.err_params.__ptr = error.err_params.__size ? soap_new_qv__ErrorParam(soap, error.err_params.__size) : nullptr;
    for (int p = 0; p < error.err_params.__size; ++p) {
        qv__ErrorParam& param = error.err_params.__ptr[p];
        soap_default_qv__ErrorParam(soap, &param);
        param.param_type = soap_strdup(soap, element.getParamType(p));
        param.param_value = soap_strdup(soap, element.getParamValue(p));
    }
}

void soapErrorToFault(const SoapError& errors, struct soap* soap)
{
    std::vector<ErrorElement> elements = errors.getElements();
    if (elements.empty())
        return;
    // This call comes first because it sets up soap->fault, which the detail is attached to below.
    soap_sender_fault_subcode(soap, errors.getFaultCode(), errors.getMessage(), nullptr);

    qv__Fault* fault = soap_new_qv__Fault(soap);
    soap_default_qv__Fault(soap, fault);
    fault->errors.__size = static_cast<int>(elements.size());
    fault->errors.__ptr = soap_new_qv__Error(soap, fault->errors.__size);
    for (int i = 0; i < fault->errors.__size; ++i)
        toSoapErrorElement(soap, elements[static_cast<size_t>(i)], fault->errors.__ptr[i]);
    SOAP_ENV__Detail* detail = soap_new_SOAP_ENV__Detail(soap);
    soap_default_SOAP_ENV__Detail(soap, detail);
    // __type tells the serializer which generated type detail->fault holds.
    detail->__type = SOAP_TYPE_qv__Fault;
    detail->fault = fault;
    // The SOAP 1.1 detail slot is used whatever the version of the request.
    soap->fault->detail = detail;
}

int logNullElement(const char* elementName, const char* sourceFile, int line)
{
    // Returns 1 when the logger reports that it wrote the line, otherwise 0.
    return Logger::log(logger, Logger::Error, 0, "Unexpected null value for '%s' at %s.%d", elementName, sourceFile,
                       line)
               ? 1
               : 0;
}

namespace {

void addPersistenceCodes(SoapError& errors, const RepositoryFailure::Codes& codes)
{
    // One code 30 is added per entry, in the order codes lists them, each with its number and
    // text.
    for (const auto& code : codes)
        errors.add(30, code.first, code.second.c_str());
}

} // namespace

int addPersistenceError(SoapError& errors, const DBConnection& connection)
{
    addPersistenceCodes(errors, RepositoryFailure::codesOf(connection));
    return 0;
}

void addPersistenceError(SoapError& errors, const RepositoryFailure& failure)
{
    addPersistenceCodes(errors, failure.codes());
}

void addAgentError(SoapError& errors, MetaSession& session, uint64_t connection)
{
    const RHSError error = session.getLastError(connection);
    // Both errors are taken before clearErrors at the end. Clearing means a later failure on this
    // connection does not report them again.
    errors.add(26, static_cast<int>(error), session.getLastErrorMessage(connection));
    if (error == RHSErrorRemote)
        errors.add(27, session.getLastRemoteError(connection), session.getLastRemoteErrorMessage(connection));
    session.clearErrors(connection);
}
