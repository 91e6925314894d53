// ComparePairCreate, ComparePairUpdateById, ComparePairDeleteById and
// ComparePairGetById: a group's compare pairs in the repository.
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/NameLength.h"
#include "app/korvessa2_0/service/common/RequiredText.h"
#include "app/korvessa2_0/service/common/ValidateName.h"
#include "app/korvessa2_0/service/comparepair/ComparePairFromSoap.h"
#include "app/korvessa2_0/service/comparepair/ComparePairStatusAnswers.h"
#include "app/korvessa2_0/service/comparepair/ComparePairToSoap.h"
#include "soapH.h"

namespace {

// The length limit that validateName applies to a compare pair name, on both create and update.
const unsigned kMaxComparePairNameLength = 240;

// The group's name is present and not empty.
bool checkGroupName(SoapError& errors, const qv__GroupLite& group)
{
    // requireText runs first, so checkNameNotEmpty never sees a null name.
    return requireText(errors, group.name, "name") && checkNameNotEmpty(errors, "Group", group.name);
}

// The group's name and the pair's name are present, and the pair's name
// passes the name check (an empty one passes: the create names the pair
// after its tables).
bool checkNames(SoapError& errors, const qv__GroupLite& group, const qv__ComparePair& pair)
{
    return checkGroupName(errors, group) && requireText(errors, pair.compare_pair.name, "name") &&
           (!*pair.compare_pair.name ||
            validateName(errors, "ComparePair", pair.compare_pair.name, kMaxComparePairNameLength));
}

// A connection of the group, loaded with its type mappings. The create names
// the side that failed, so that the client learns which connection is
// missing.
bool loadSideConnection(SoapError& errors, const char* sideText, const char* elementName, const char* name,
                        QVConnection& connection, const DBConnection& repository)
{
    // A missing name adds requireText's error with the element name, for example "src-conn-name".
    if (!requireText(errors, name, elementName))
        return false;
    connection.setName(name);
    const int status = connection.load(true, true);
    // Only status 0 succeeds. For example, status 4 for a source named "c1" adds code 2 with
    // "Source connection" and "c1". Status 6 adds the repository's persistence error. Any other
    // status adds 31.
    if (status == 0)
        return true;
    if (status == 4)
        errors.add(2, sideText, name);
    else if (status == 6)
        addPersistenceError(errors, repository);
    else
        errors.add(31);
    return false;
}

// The pair a request names by its group and number.
void identifyPair(QVComparePair& pair, const qv__GroupLite& group, unsigned id)
{
    // Callers run checkGroupName first, so group.name is not null here.
    pair.setGroupName(group.name);
    pair.setId(static_cast<int32_t>(id));
}

// The parts of an update request, in the order the update reads them; every
// part whose "-valid" mark is false keeps what the repository holds.
bool fromSoapUpdate(SoapError& errors, const qv__GroupLite& group, unsigned id, const qv__ComparePair& from,
                    QVComparePair& to)
{
    // Unlike fromSoapComparePair, this does not require the pair's name, because checkNames has
    // already checked it.
    const qv__ComparePairLite& lite = from.compare_pair;
    if (!requireText(errors, lite.src_table.table_name, "table-name") ||
        !requireText(errors, lite.targ_table.table_name, "table-name") ||
        !checkTableName(errors, lite.src_table.table_name) || !checkTableName(errors, lite.targ_table.table_name))
        return false;
    identifyPair(to, group, id);
    // The request's handle is passed on to the update as the modify-date hash.
    to.setModifyDateHash(from.handle);
    to.setDeltaProcessingEnabled(lite.delta_processing_enabled);
    if (lite.profile && lite.profile->name)
        to.getProfile().setName(lite.profile->name);
    to.setSrcTableName(lite.src_table.table_name);
    to.setTargTableName(lite.targ_table.table_name);
    to.setName(lite.name);
    fromSoapTableAttributes(lite.src_table, to, QVComparePair::source);
    fromSoapTableAttributes(lite.targ_table, to, QVComparePair::target);
    // Only a side whose request carries attributes is checked. The result is not used here; an
    // error it adds is caught by the errors check below.
    checkTableInfoAttributes(errors, to, lite.src_table.attributes.__size > 0, lite.targ_table.attributes.__size > 0);
    to.setEnabled(lite.enabled);
    if (from.src_aux_info_valid) {
        fromSoapEnscribeInfo(from.src_aux_info, to.getSrcEnscribeInfo());
        to.setSrcEnscribeInfoChanged(true);
    }
    if (from.targ_aux_info_valid) {
        fromSoapEnscribeInfo(from.targ_aux_info, to.getTargEnscribeInfo());
        to.setTargEnscribeInfoChanged(true);
    }
    // The duplicate check runs only when all names pass. Its errors are also caught by the errors
    // check below, and the partitions are still converted first.
    if (validatePartitionNames(errors, from))
        checkDuplicatePartitionNames(errors, from);
    if (from.src_partition_valid && from.src_partition)
        fromSoapPartitionInfo(*from.src_partition, to, QVComparePair::source);
    if (from.targ_partition_valid && from.targ_partition)
        fromSoapPartitionInfo(*from.targ_partition, to, QVComparePair::target);
    // System-mapped keys are marked as changed without reading pairs. User-defined keys are read,
    // and a conversion failure returns at once. A failed key check leaves the keys unmarked, and
    // its code 225 ends the update below.
    if (from.pkey_info_valid) {
        to.setPkeySystemMapped(lite.pkey_system_mapped);
        if (lite.pkey_system_mapped) {
            to.setKeyColumnsChanged(true);
        } else {
            if (from.src_pkey_name)
                to.setSrcPkeyName(from.src_pkey_name);
            if (from.targ_pkey_name)
                to.setTargPkeyName(from.targ_pkey_name);
            if (!fromSoapKeyPairs(errors, from, to))
                return false;
            if (checkKeyColumns(errors, to))
                to.setKeyColumnsChanged(true);
        }
    }
    // This gathers the errors from the schema, partition and key checks above, which did not
    // return on their own, so they are reported together.
    if (!errors.isEmpty())
        return false;
    if (from.cols_info_valid) {
        to.setColsSystemMapped(lite.cols_system_mapped);
        // With system-mapped columns, no pairs are read, but the columns are still marked as
        // changed.
        if (!lite.cols_system_mapped && !fromSoapColumnPairs(errors, from, to))
            return false;
        to.setColumnsChanged(true);
    }
    if (from.system_user_omitted_valid) {
        // fromSoapOmittedColumns reads the list only when the request's columns are system-mapped.
        // Otherwise nothing is appended, yet the omitted columns are still marked as changed.
        if (!fromSoapOmittedColumns(errors, from, to))
            return false;
        to.setOmittedColumnsChanged(true);
    }
    return true;
}

} // namespace

int qv__ComparePairCreate(struct soap* soap, struct qv__GroupLite* group, struct qv__ComparePair* compare_pair,
                          struct qv__ComparePairCreateResponse& response)
{
    KORV_NULL_GUARD(group, "group");
    KORV_NULL_GUARD(compare_pair, "compare_pair");
    return runServiceOperation(soap, "qv:ComparePairCreate", kDefinitionListFlags,
                               [&](ServiceContext&, SoapError& errors) {
                                   // The response is reset before any check, so an early false
                                   // returns a defaulted response.
                                   soap_default_qv__ComparePairCreateResponse(soap, &response);
                                   if (!checkNames(errors, *group, *compare_pair))
                                       return false;
                                   // One repository connection serves the pair and both
                                   // connections, and persistence errors are read from it.
                                   DBConnection connection(*Persistence::instance());
                                   QVComparePair pair(connection);
                                   if (!fromSoapComparePair(errors, *group, *compare_pair, pair))
                                       return false;
                                   QVConnection source(connection);
                                   QVConnection target(connection);
                                   // The source is loaded first, and a failed source leaves the
                                   // target unloaded.
                                   if (!loadSideConnection(errors, "Source connection", "src-conn-name",
                                                           group->src_conn_name, source, connection) ||
                                       !loadSideConnection(errors, "Target connection", "targ-conn-name",
                                                           group->targ_conn_name, target, connection))
                                       return false;
                                   // Only catalogues already kept are read: a create starts no agent.
                                   // A pair that cannot be fixed is logged and still stored.
                                   pair.fixFormats(source, target, false);
                                   // For a create, statuses 1, 5, 6 and 8 have answers in the
                                   // status table.
                                   return answerComparePairStatus(errors, pair.create(), kOnCreate, pair, connection);
                               });
}

int qv__ComparePairUpdateById(struct soap* soap, struct qv__GroupLite* group, unsigned int compare_pair_id,
                              struct qv__ComparePair* compare_pair, struct qv__ComparePairUpdateByIdResponse& response)
{
    KORV_NULL_GUARD(group, "group");
    KORV_NULL_GUARD(compare_pair, "compare_pair");
    return runServiceOperation(soap, "qv:ComparePairUpdateById", kDefinitionListFlags,
                               [&](ServiceContext&, SoapError& errors) {
                                   soap_default_qv__ComparePairUpdateByIdResponse(soap, &response);
                                   if (!checkNames(errors, *group, *compare_pair))
                                       return false;
                                   DBConnection connection(*Persistence::instance());
                                   QVComparePair pair(connection);
                                   // An update loads no connections and fixes no formats.
                                   if (!fromSoapUpdate(errors, *group, compare_pair_id, *compare_pair, pair))
                                       return false;
                                   // For an update, statuses 1, 2, 4, 5, 6 and 8 have answers in
                                   // the status table.
                                   return answerComparePairStatus(errors, pair.update(), kOnUpdate, pair, connection);
                               });
}

int qv__ComparePairDeleteById(struct soap* soap, struct qv__GroupLite* group, unsigned int compare_pair_id,
                              struct qv__ComparePairDeleteByIdResponse& response)
{
    KORV_NULL_GUARD(group, "group");
    return runServiceOperation(soap, "qv:ComparePairDeleteById", kDefinitionListFlags,
                               [&](ServiceContext&, SoapError& errors) {
                                   soap_default_qv__ComparePairDeleteByIdResponse(soap, &response);
                                   // A delete needs only the group's name, because the pair is
                                   // found by group and number.
                                   if (!checkGroupName(errors, *group))
                                       return false;
                                   DBConnection connection(*Persistence::instance());
                                   QVComparePair pair(connection);
                                   identifyPair(pair, *group, compare_pair_id);
                                   // For a delete, statuses 4 and 8 have answers in the status
                                   // table.
                                   return answerComparePairStatus(errors, pair.remove(), kOnDelete, pair, connection);
                               });
}

int qv__ComparePairGetById(struct soap* soap, struct qv__GroupLite* group, unsigned int compare_pair_id,
                           struct qv__ArrayOfCPGetFlags* inFlags, struct qv__ComparePairGetByIdResponse& response)
{
    KORV_NULL_GUARD(group, "group");
    return runServiceOperation(soap, "qv:ComparePairGetById", kDefinitionListFlags,
                               [&](ServiceContext&, SoapError& errors) {
                                   soap_default_qv__ComparePairGetByIdResponse(soap, &response);
                                   if (!checkGroupName(errors, *group))
                                       return false;
                                   DBConnection connection(*Persistence::instance());
                                   QVComparePair pair(connection);
                                   identifyPair(pair, *group, compare_pair_id);
                                   // The same flags drive both the load and toSoapComparePair, so
                                   // the reply holds the parts that were read.
                                   const int32_t flags = combineGetFlags(inFlags);
                                   // When the load fails, the function returns before the reply is
                                   // filled, so the defaulted response stands.
                                   if (!answerComparePairStatus(errors, pair.load(flags), kOnGet, pair, connection))
                                       return false;
                                   response.compare_pair = toSoapComparePair(soap, pair, flags);
                                   return true;
                               });
}
