// ComparePairGetSystemMapping and ComparePairGetSystemMappingById: the key
// and column pairing the agents' table descriptions suggest for a compare
// pair whose keys or columns are system-mapped.
#include "app/korvessa2_0/compare/mapping/SystemMapping.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/comparepair/ComparePairAgentSteps.h"
#include "app/korvessa2_0/service/comparepair/ComparePairToSoap.h"
#include "app/korvessa2_0/service/comparepair/SystemMappingValidationParams.h"
#include "app/korvessa2_0/service/frame/ServiceContext.h"
#include "soapH.h"

namespace {

// The summary, the omitted columns and both sides' NonStop settings.
const int32_t kMappingGetFlags = QVComparePair::GetFlagLite | QVComparePair::GetFlagSystemUserOmitted |
                                 QVComparePair::GetFlagSrcAuxInfo | QVComparePair::GetFlagTargAuxInfo;

// Copies the mapping's column description into a QVColumn so that the shared toSoapColumn writes
// it. The format attribute is therefore always present, and precision, scale and timezone follow
// toSoapColumn's rules.
void toSoapMappedColumn(struct soap* soap, qv__Column& to, const SystemMappingColumn& from)
{
    QVColumn column(from.getName());
    column.setDatatype(from.getDatatype());
    column.setDatatypeNumber(from.getDatatypeNumber());
    column.setFormat(from.getFormat());
    column.setPrecision(from.getPrecision());
    column.setScale(from.getScale());
    column.setTimezone(from.getTimezone());
    toSoapColumn(soap, to, column);
}

// Key pairs travel as literal pairs, column pairs as hash pairs.
void toSoapMappedColumnPair(struct soap* soap, qv__ColumnPair& to, const SystemMapping::ColumnPair& from, bool key)
{
    soap_default_qv__ColumnPair(soap, &to);
    to.mapping_method = key ? qvMappingMethodLiteral : qvMappingMethodHash;
    toSoapMappedColumn(soap, to.src, from.first);
    toSoapMappedColumn(soap, to.targ, from.second);
}

void toSoapMappedPairs(struct soap* soap, const SystemMapping::ColumnPairs& from, bool key, qv__ArrayOfColumnPair& to)
{
    to.__size = 0;
    // Allocates from.size() slots with no empty check; its only caller reaches it with a non-empty
    // list.
    to.__ptr = soap_new_qv__ColumnPair(soap, static_cast<int>(from.size()));
    for (const SystemMapping::ColumnPair& pair : from)
        toSoapMappedColumnPair(soap, to.__ptr[to.__size++], pair, key);
}

void toSoapMappedColumns(struct soap* soap, const SystemMapping::Columns& from, qv__ArrayOfColumn& to)
{
    to.__size = 0;
    // Unlike toSoapMappedPairs, this gives a null pointer for an empty list, because the omitted
    // lists are written unconditionally.
    to.__ptr = from.empty() ? nullptr : soap_new_qv__Column(soap, static_cast<int>(from.size()));
    for (const SystemMappingColumn& column : from)
        toSoapMappedColumn(soap, to.__ptr[to.__size++], column);
}

// Either response: both have the same fields.
template <class Response>
void toSoapSystemMapping(struct soap* soap, SystemMapping& mapping, const QVComparePair& pair, Response& response)
{
    // response.mapping must already be allocated; resetMapping does that before any other step of
    // the operation.
    qv__ComparePairSystemMapping& to = *response.mapping;
    // The flag is set only when the mapping produced column pairs. Otherwise to.columns keeps its
    // reset state and the flag stays false from resetMapping.
    if (!mapping.getColumnPairs().empty()) {
        response.has_valid_cols_mapping = true;
        toSoapMappedPairs(soap, mapping.getColumnPairs(), false, to.columns);
    }
    toSoapMappedColumns(soap, mapping.getSrcOmitted(), to.src_omitted);
    toSoapMappedColumns(soap, mapping.getTargOmitted(), to.targ_omitted);
    // The user-omitted list comes from the stored pair, not from the mapping, and goes through
    // toSoapColumn, so each entry carries a format attribute.
    const QVColumns& omitted = pair.getOmittedColumns();
    to.user_omitted.__size = 0;
    to.user_omitted.__ptr = omitted.size() > 0 ? soap_new_qv__Column(soap, static_cast<int>(omitted.size())) : nullptr;
    for (const QVColumn& column : omitted)
        toSoapColumn(soap, to.user_omitted.__ptr[to.user_omitted.__size++], column);
    // Key names are sent only together with key pairs; without keys, src_pkey_name and
    // targ_pkey_name stay at their defaults.
    if (!mapping.getKeyPairs().empty()) {
        response.has_valid_keys_mapping = true;
        toSoapMappedPairs(soap, mapping.getKeyPairs(), true, to.keys);
        to.src_pkey_name = soapText(soap, mapping.getSrcPkeyName());
        to.targ_pkey_name = soapText(soap, mapping.getTargPkeyName());
    }
}

// Runs first inside each operation, so the response has a mapping object and both flags false even
// when a later step fails.
template <class Response> void resetMapping(struct soap* soap, Response& response)
{
    response.has_valid_keys_mapping = false;
    response.has_valid_cols_mapping = false;
    response.mapping = soap_new_qv__ComparePairSystemMapping(soap);
    soap_default_qv__ComparePairSystemMapping(soap, response.mapping);
}

// The mapping of a compare pair read by the caller; byId asks the agents for
// the descriptions first, so that a failure there answers the agent's remote
// error.
template <class Response>
bool mapComparePair(ServiceContext& context, SoapError& errors, uint64_t srcHandle, uint64_t targHandle,
                    QVComparePair& pair, const DBConnection& connection, bool byId, Response& response)
{
    // When nothing is system-mapped, the call succeeds with the empty mapping and both flags
    // false, and no agent is contacted.
    if (!pair.isColsSystemMapped() && !pair.isPkeySystemMapped())
        return true;
    SystemMappingValidationParams params(srcHandle, targHandle, pair, context.getMetaSession(), errors, connection);
    if (!params.connect())
        return false;
    MetaTableDescription source;
    MetaTableDescription target;
    // Only the byId path describes the tables up front; the request path passes null descriptions
    // to build.
    if (byId && !describeTables(errors, params, source, target))
        return false;
    SystemMapping mapping(&params.getSrcAgent(), &params.getTargAgent(), params.getSrcConnection(),
                          params.getTargConnection(), pair);
    // A non-zero build result is a failure, and reportMappingError turns it into codes drawn from
    // the mapping and both agents.
    if (mapping.build(byId ? &source : nullptr, byId ? &target : nullptr) != 0) {
        reportMappingError(errors, mapping, params.getSrcAgent(), params.getTargAgent());
        return false;
    }
    toSoapSystemMapping(context.soap(), mapping, pair, response);
    return true;
}

} // namespace

// Both request pointers are checked first, and the response is defaulted before the operation body
// runs.
int qv__ComparePairGetSystemMapping(struct soap* soap, struct qv__GroupLite* group,
                                    struct qv__ComparePair* compare_pair, ULONG64 src_conn_handle,
                                    ULONG64 targ_conn_handle, struct qv__ComparePairGetSystemMappingResponse& response)
{
    KORV_NULL_GUARD(group, "group");
    KORV_NULL_GUARD(compare_pair, "compare_pair");
    soap_default_qv__ComparePairGetSystemMappingResponse(soap, &response);
    return runServiceOperation(soap, "qv:ComparePairGetSystemMapping", kDefinitionListFlags,
                               [&](ServiceContext& context, SoapError& errors) {
                                   resetMapping(soap, response);
                                   DBConnection connection(*Persistence::instance());
                                   // The pair is built from the client's request and group rather
                                   // than read from the repository.
                                   QVComparePair pair(connection);
                                   if (!comparePairFromRequest(errors, *group, *compare_pair, pair))
                                       return false;
                                   return mapComparePair(context, errors, src_conn_handle, targ_conn_handle, pair,
                                                         connection, false, response);
                               });
}

// Same flow, but the pair is read by id with kMappingGetFlags, which includes the omitted columns
// that toSoapSystemMapping sends back.
int qv__ComparePairGetSystemMappingById(struct soap* soap, struct qv__GroupLite* group, unsigned int compare_pair_id,
                                        ULONG64 src_conn_handle, ULONG64 targ_conn_handle,
                                        struct qv__ComparePairGetSystemMappingByIdResponse& response)
{
    KORV_NULL_GUARD(group, "group");
    soap_default_qv__ComparePairGetSystemMappingByIdResponse(soap, &response);
    return runServiceOperation(
        soap, "qv:ComparePairGetSystemMappingById", kDefinitionListFlags,
        [&](ServiceContext& context, SoapError& errors) {
            resetMapping(soap, response);
            DBConnection connection(*Persistence::instance());
            QVComparePair pair(connection);
            if (!loadComparePairById(errors, *group, compare_pair_id, kMappingGetFlags, pair, connection))
                return false;
            return mapComparePair(context, errors, src_conn_handle, targ_conn_handle, pair, connection, true, response);
        });
}
