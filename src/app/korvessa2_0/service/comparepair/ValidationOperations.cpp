// ComparePairValidate and ComparePairValidateById: a compare pair's key and
// column pairs checked against its two tables as the agents describe them
// now. Failed checks are answers, not faults: the response carries the
// validation status, the first error and every column's result. Only a
// side whose agent could not describe its table ends the call with a fault.
#include "app/korvessa2_0/compare/mapping/SystemMapping.h"
#include "app/korvessa2_0/compare/mapping/Validation.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/run/report/ValidationErrors.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/comparepair/ComparePairAgentSteps.h"
#include "app/korvessa2_0/service/comparepair/SystemMappingValidationParams.h"
#include "app/korvessa2_0/service/frame/ServiceContext.h"
#include "soapH.h"

namespace {

// The summary, the stored key and column pairs and both sides' NonStop
// settings.
const int32_t kValidationGetFlags = QVComparePair::GetFlagLite | QVComparePair::GetFlagPkeyInfo |
                                    QVComparePair::GetFlagColsInfo | QVComparePair::GetFlagSrcAuxInfo |
                                    QVComparePair::GetFlagTargAuxInfo;

// Stored validation statuses.
const int32_t kStoredValidated = 1;
const int32_t kStoredDesignTimeFailed = 2;

// The wire status of a validation result other than 0, 1 and 2.
qv__ValidationStatusStatus statusOfResult(int result)
{
    if ((result >= 3 && result <= 6) || (result >= 8 && result <= 19))
        return qvValidationStatusRemoteSchema;
    if (result == 7 || (result >= 20 && result <= 47))
        return qvValidationStatusMappingFailed;
    return qvValidationStatusOK;
}

// The first error of the list (an empty list leaves code 0 and no
// parameters); later errors are not carried.
qv__Error* toSoapError(const SoapError& errors, struct soap* soap)
{
    qv__Error* to = soap_new_qv__Error(soap);
    soap_default_qv__Error(soap, to);
    std::vector<ErrorElement> elements = errors.getElements();
    if (!elements.empty())
        toSoapErrorElement(soap, elements.front(), *to);
    return to;
}

void toSoapValidationColumn(const ValidationColumn& from, qv__ValidationStatusColumn& to, struct soap* soap, int side)
{
    soap_default_qv__ValidationStatusColumn(soap, &to);
    to.column.name = soapText(soap, from.getName());
    to.column.datatype = soapText(soap, from.getDatatype());
    to.column.datatype_number = from.getDatatypeNumber();
    const int result = from.getResult();
    if ((result >= 1 && result <= 5) || result == ValidationColumn::NotValidated)
        to.status = qvValidationStatusRemoteSchema;
    else if ((result >= 6 && result <= 10) || (result >= 12 && result <= 14))
        to.status = qvValidationStatusMappingFailed;
    else
        return;
    to.error = toSoapError(validationErrors(from.findings(side)), soap);
}

void toSoapValidationColumns(const Validation::Columns& from, qv__ArrayOfValidationStatusColumn& to, struct soap* soap,
                             int side)
{
    to.__size = 0;
    to.__ptr = from.empty() ? nullptr : soap_new_qv__ValidationStatusColumn(soap, static_cast<int>(from.size()));
    for (const ValidationColumn& column : from)
        toSoapValidationColumn(column, to.__ptr[to.__size++], soap, side);
}

// A result other than 0. An agent that failed (1, 2) puts its codes into the
// call's error list and nothing into the response; any other result is
// answered in the response.
void toSoapValidationStatus(Validation& validation, struct soap* soap, qv__ValidationStatus& status, SoapError& errors)
{
    const SoapError found = validationErrors(validation.findings());
    const int result = validation.getResult();
    if (result == 1 || result == 2) {
        errors.append(found);
        return;
    }
    status.status = statusOfResult(result);
    status.error = toSoapError(found, soap);
    toSoapValidationColumns(validation.getSrcColumns(), status.source_columns, soap, QVComparePair::source);
    toSoapValidationColumns(validation.getTargColumns(), status.target_columns, soap, QVComparePair::target);
    toSoapValidationColumns(validation.getSrcKeyColumns(), status.source_key_columns, soap, QVComparePair::source);
    toSoapValidationColumns(validation.getTargKeyColumns(), status.target_key_columns, soap, QVComparePair::target);
}

// Validates the compare pair read by the caller. byId asks the agents for
// the descriptions first and stores the pair's new validation status when it
// changed.
bool validateComparePair(ServiceContext& context, SoapError& errors, uint64_t srcHandle, uint64_t targHandle,
                         QVComparePair& pair, const DBConnection& connection, bool byId, qv__ValidationStatus& status)
{
    SystemMappingValidationParams params(srcHandle, targHandle, pair, context.getMetaSession(), errors, connection);
    if (!params.connect())
        return false;
    MetaTableDescription source;
    MetaTableDescription target;
    if (byId && !describeTables(errors, params, source, target))
        return false;
    const MetaTableDescription* givenSource = byId ? &source : nullptr;
    const MetaTableDescription* givenTarget = byId ? &target : nullptr;
    if (pair.isColsSystemMapped() || pair.isPkeySystemMapped()) {
        SystemMapping mapping(&params.getSrcAgent(), &params.getTargAgent(), params.getSrcConnection(),
                              params.getTargConnection(), pair);
        if (mapping.build(givenSource, givenTarget) != 0) {
            reportMappingError(errors, mapping, params.getSrcAgent(), params.getTargAgent());
            return false;
        }
        mapping.applyTo(pair);
    }
    // Formats the catalogues cannot give are left as they are; the
    // validation then reports those columns.
    pair.fixFormats(params.getSrcConnection(), params.getTargConnection(), false);
    Validation validation(&params.getSrcAgent(), &params.getTargAgent(), pair);
    const int result = validation.validate(givenSource, givenTarget);
    const int32_t storedStatus = pair.getStatus();
    if (result != 0)
        toSoapValidationStatus(validation, context.soap(), status, errors);
    if (byId) {
        pair.setStatus(result != 0 ? kStoredDesignTimeFailed : kStoredValidated);
        if (pair.getStatus() != storedStatus && pair.update() != 0) {
            addPersistenceError(errors, connection);
            return false;
        }
    }
    return result != 1 && result != 2;
}

} // namespace

int qv__ComparePairValidate(struct soap* soap, ULONG64 source_conn_handle, ULONG64 target_conn_handle,
                            struct qv__GroupLite* group, struct qv__ComparePair* compare_pair,
                            struct qv__ComparePairValidateResponse& response)
{
    KORV_NULL_GUARD(group, "group");
    KORV_NULL_GUARD(compare_pair, "compare_pair");
    soap_default_qv__ComparePairValidateResponse(soap, &response);
    return runServiceOperation(soap, "qv:ComparePairValidate", kDefinitionListFlags,
                               [&](ServiceContext& context, SoapError& errors) {
                                   response.status.status = qvValidationStatusOK;
                                   DBConnection connection(*Persistence::instance());
                                   QVComparePair pair(connection);
                                   if (!comparePairFromRequest(errors, *group, *compare_pair, pair))
                                       return false;
                                   return validateComparePair(context, errors, source_conn_handle, target_conn_handle,
                                                              pair, connection, false, response.status);
                               });
}

int qv__ComparePairValidateById(struct soap* soap, ULONG64 source_conn_handle, ULONG64 target_conn_handle,
                                struct qv__GroupLite* group, unsigned int compare_pair_id,
                                struct qv__ComparePairValidateByIdResponse& response)
{
    KORV_NULL_GUARD(group, "group");
    soap_default_qv__ComparePairValidateByIdResponse(soap, &response);
    return runServiceOperation(
        soap, "qv:ComparePairValidateById", kDefinitionListFlags, [&](ServiceContext& context, SoapError& errors) {
            response.status.status = qvValidationStatusOK;
            DBConnection connection(*Persistence::instance());
            QVComparePair pair(connection);
            if (!loadComparePairById(errors, *group, compare_pair_id, kValidationGetFlags, pair, connection))
                return false;
            return validateComparePair(context, errors, source_conn_handle, target_conn_handle, pair, connection, true,
                                       response.status);
        });
}
