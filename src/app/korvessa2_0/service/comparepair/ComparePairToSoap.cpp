/*
 * Turns a stored compare pair into its SOAP form. toSoapComparePair always fills the summary, both
 * table infos and the group, and fills the profile when its id is non-zero. It then adds each
 * optional part whose get-flag bit is set and marks that part valid. Helpers in the anonymous
 * namespace build the repeated pieces: table attributes, column pairs, enscribe name/value
 * settings and per-side partitions. Every wire object is allocated in the given soap context, so
 * it lives as long as that context does, and combineGetFlags folds a client's flag list into the
 * bitmask that toSoapComparePair reads.
 */
#include "app/korvessa2_0/service/comparepair/ComparePairToSoap.h"

#include <string>

#include "app/korvessa2_0/defs/format/FormatNames.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/SoapDateTime.h"
#include "soapH.h"

namespace {

using F = QVComparePair::GetFlags;

// Mask of the eight get-flag bits this file acts on. combineGetFlags ANDs each client item with
// it, so unknown bits never reach toSoapComparePair.
const int32_t kAllGetFlags = F::GetFlagLite | F::GetFlagPkeyInfo | F::GetFlagColsInfo | F::GetFlagSystemUserOmitted |
                             F::GetFlagSrcAuxInfo | F::GetFlagTargAuxInfo | F::GetFlagSrcPartition |
                             F::GetFlagTargPartition;

// Stored statuses 0 to 3 travel as 1 to 4.
qv__CPStatus toSoapStatus(int32_t stored)
{
    // Example: stored 2 becomes wire value 3, while stored -1 or 4 falls outside the range and
    // becomes 0.
    return stored >= 0 && stored <= 3 ? static_cast<qv__CPStatus>(stored + 1) : static_cast<qv__CPStatus>(0);
}

// The schema entry goes before the catalog entry; empty names are left out.
void toSoapTableInfo(struct soap* soap, const std::string& table, const std::string& schema, const std::string& catalog,
                     qv__TableInfo& to)
{
    to.table_name = soapText(soap, table);
    // Two slots are enough because at most the two entries below are added. __size counts only the
    // slots actually filled, so an empty schema and an empty catalog leave size 0 with both slots
    // unused.
    to.attributes.__ptr = soap_new_qv__NameValuePair(soap, 2);
    to.attributes.__size = 0;
    const std::pair<qv__NameTypes, const std::string*> entries[] = {{qvNameTypeTableInfoSchemaName, &schema},
                                                                    {qvNameTypeTableInfoCatalogName, &catalog}};
    for (const auto& entry : entries) {
        if (entry.second->empty())
            continue;
        // __size doubles as the write index, so entries stay packed: with an empty schema, the
        // catalog lands in slot 0.
        qv__NameValuePair& pair = to.attributes.__ptr[to.attributes.__size++];
        // Each slot is reset before its fields are set, so members not written here keep their
        // generated defaults.
        soap_default_qv__NameValuePair(soap, &pair);
        pair.name = entry.first;
        pair.value = soapText(soap, *entry.second);
    }
}

// A stored column: its names always, its format part only when it has a
// format.
void toSoapStoredColumn(struct soap* soap, qv__Column& to, const QVColumn& from)
{
    // A format of 0 counts as no format. Such a column goes out with only its name, datatype and
    // datatype number, because toSoapColumn would always attach a format attribute.
    if (from.getFormat() != 0) {
        toSoapColumn(soap, to, from);
        return;
    }
    soap_default_qv__Column(soap, &to);
    to.name = soapText(soap, from.getName());
    to.datatype = soapText(soap, from.getDatatype());
    to.datatype_number = from.getDatatypeNumber();
}

// Writes after whatever __size already holds, so several calls can fill one array. The caller must
// first allocate room, through allocatePairs, for the pairs of every call.
void appendPairs(struct soap* soap, const QVColumnPairs& from, qv__MappingMethod method, qv__ArrayOfColumnPair& to)
{
    for (const QVColumnPair& pair : from) {
        qv__ColumnPair& entry = to.__ptr[to.__size++];
        soap_default_qv__ColumnPair(soap, &entry);
        toSoapStoredColumn(soap, entry.src, pair.getSrc());
        toSoapStoredColumn(soap, entry.targ, pair.getTarg());
        entry.mapping_method = method;
    }
}

// Resets the count and allocates count slots; with zero pairs the pointer is null rather than an
// empty allocation.
void allocatePairs(struct soap* soap, size_t count, qv__ArrayOfColumnPair& to)
{
    to.__size = 0;
    to.__ptr = count > 0 ? soap_new_qv__ColumnPair(soap, static_cast<int>(count)) : nullptr;
}

// Each stored setting becomes one name/value pair, with its key translated to the wire name enum
// by QVComparePair::fromEnscribeInfoAttribute. An empty settings list yields a null pointer and
// size 0.
void toSoapEnscribeInfo(struct soap* soap, const QVComparePair::QVEnscribeInfo& from, qv__TableAuxInfo& to)
{
    to.info.__size = 0;
    to.info.__ptr = from.size() > 0 ? soap_new_qv__NameValuePair(soap, static_cast<int>(from.size())) : nullptr;
    for (const auto& setting : from) {
        qv__NameValuePair& entry = to.info.__ptr[to.info.__size++];
        soap_default_qv__NameValuePair(soap, &entry);
        entry.name = static_cast<qv__NameTypes>(QVComparePair::fromEnscribeInfoAttribute(setting.first));
        entry.value = soapText(soap, setting.second);
    }
}

// The default id is 1-based while positions are 0-based. With defaultId 2, only position 1 gets a
// true mark and every other entry gets null, so its attribute is left out; a defaultId of 0 marks
// none.
bool* isDefaultMark(struct soap* soap, int position, int32_t defaultId)
{
    if (defaultId != position + 1)
        return nullptr;
    bool* mark = soap_new_bool(soap);
    *mark = true;
    return mark;
}

// One side's partitions; true when the side has any.
bool toSoapPartitionInfo(struct soap* soap, const std::vector<QVWhereClause>& clauses,
                         const std::vector<QVEnscribePartition>& partitions, int32_t defaultId, qv__PartitionInfo*& to)
{
    // The info is allocated even when the side has no partitions, so the pointer is non-null after
    // this call and only the return value says whether it holds anything.
    to = soap_new_qv__PartitionInfo(soap);
    soap_default_qv__PartitionInfo(soap, to);
    // Where clauses take precedence: when a side has both kinds, only the where clauses are sent
    // and the enscribe partitions are ignored.
    if (!clauses.empty()) {
        to->where_clauses = soap_new_qv__ArrayOfSQLWhereClause(soap);
        soap_default_qv__ArrayOfSQLWhereClause(soap, to->where_clauses);
        to->where_clauses->__ptr = soap_new_qv__SQLWhereClause(soap, static_cast<int>(clauses.size()));
        for (const QVWhereClause& clause : clauses) {
            // The index is taken before the increment, so it is both the slot and the 0-based
            // position passed to isDefaultMark.
            const int i = to->where_clauses->__size++;
            qv__SQLWhereClause& entry = to->where_clauses->__ptr[i];
            soap_default_qv__SQLWhereClause(soap, &entry);
            entry.name = soapText(soap, clause.getName());
            entry.where_clause = soapText(soap, clause.getWhereClause());
            entry.is_default = isDefaultMark(soap, i, defaultId);
        }
        return true;
    }
    if (!partitions.empty()) {
        to->enscribe_partitions = soap_new_qv__ArrayOfEnscribePartition(soap);
        soap_default_qv__ArrayOfEnscribePartition(soap, to->enscribe_partitions);
        to->enscribe_partitions->__ptr = soap_new_qv__EnscribePartition(soap, static_cast<int>(partitions.size()));
        for (const QVEnscribePartition& partition : partitions) {
            const int i = to->enscribe_partitions->__size++;
            qv__EnscribePartition& entry = to->enscribe_partitions->__ptr[i];
            soap_default_qv__EnscribePartition(soap, &entry);
            entry.start_key = soapText(soap, partition.getStartKey());
            entry.end_key = soapText(soap, partition.getEndKey());
            entry.is_ascii = partition.isAscii();
            entry.name = soapText(soap, partition.getName());
            entry.is_default = isDefaultMark(soap, i, defaultId);
        }
        return true;
    }
    return false;
}

} // namespace

// Returns 0 for a null list, a null array or size 0. Example: items GetFlagLite and
// GetFlagPkeyInfo give their OR, while an item carrying bits outside kAllGetFlags contributes only
// its known bits.
int32_t combineGetFlags(const qv__ArrayOfCPGetFlags* flags)
{
    int32_t combined = 0;
    for (int i = 0; flags && flags->__ptr && i < flags->__size; ++i)
        combined |= static_cast<int32_t>(flags->__ptr[i]) & kAllGetFlags;
    return combined;
}

void toSoapColumn(struct soap* soap, qv__Column& to, const QVColumn& from)
{
    soap_default_qv__Column(soap, &to);
    to.name = soapText(soap, from.getName());
    to.datatype = soapText(soap, from.getDatatype());
    to.datatype_number = from.getDatatypeNumber();
    // The format is allocated and set through fromFormat even when the stored format is 0.
    to.format = soap_new_qv__ComparisonFormatType(soap);
    *to.format = static_cast<qv__ComparisonFormatType>(fromFormat(from.getFormat()));
    if (from.getPrecision() != -1) {
        to.precision = soap_new_int(soap);
        *to.precision = from.getPrecision();
    }
    if (from.getScale() != -1) {
        to.scale = soap_new_int(soap);
        *to.scale = from.getScale();
    }
    if (!from.getTimezone().empty())
        to.timezone = soapText(soap, from.getTimezone());
}

qv__ComparePair* toSoapComparePair(struct soap* soap, const QVComparePair& from, int32_t flags)
{
    qv__ComparePair* to = soap_new_qv__ComparePair(soap);
    soap_default_qv__ComparePair(soap, to);
    qv__ComparePairLite& lite = to->compare_pair;
    // handle carries the pair's modify-date hash, not its id.
    to->handle = from.getModifyDateHash();
    lite.name = soapText(soap, from.getName());
    lite.enabled = from.isEnabled();
    lite.status = toSoapStatus(from.getStatus());
    lite.id = static_cast<unsigned>(from.getId());
    lite.creation_date = newSoapDateTime(soap, from.getCreateDate());
    lite.validation_date = newSoapDateTime(soap, from.getValidationDate());
    lite.has_src_enscribe_info = from.hasSrcEnscribeInfo();
    lite.has_targ_enscribe_info = from.hasTargEnscribeInfo();
    lite.has_src_partition = from.hasSrcPartitions();
    lite.has_targ_partition = from.hasTargPartitions();
    lite.delta_processing_enabled = from.getDeltaProcessingEnabled();
    toSoapTableInfo(soap, from.getSrcTableName(), from.getSrcSchemaName(), from.getSrcCatalogName(), lite.src_table);
    toSoapTableInfo(soap, from.getTargTableName(), from.getTargSchemaName(), from.getTargCatalogName(),
                    lite.targ_table);
    const QVProfile& profile = from.getProfile();
    // A profile id of 0 means no profile, and lite.profile then stays null.
    if (profile.getId() != 0) {
        lite.profile = soap_new_qv__ProfileLite(soap);
        soap_default_qv__ProfileLite(soap, lite.profile);
        lite.profile->name = soapText(soap, profile.getName());
        lite.profile->description = soapTextOrNull(soap, profile.getDescription());
    }
    to->group = soap_new_qv__GroupLite(soap);
    soap_default_qv__GroupLite(soap, to->group);
    to->group->name = soapText(soap, from.getGroupName());
    to->group->src_conn_name = soapTextOrNull(soap, from.getSrcConnectionName());
    to->group->targ_conn_name = soapTextOrNull(soap, from.getTargConnectionName());
    to->group->description = soapTextOrNull(soap, from.getGroupDescription());
    to->group->num_compare_pairs = from.getGroupNumComparePairs();

    // The system-mapped marks go into the summary regardless of the flags, so a client sees the
    // mapping mode without asking for the pairs.
    lite.pkey_system_mapped = from.isPkeySystemMapped();
    if (flags & F::GetFlagPkeyInfo) {
        to->src_pkey_name = soapTextOrNull(soap, from.getSrcPkeyName());
        to->targ_pkey_name = soapTextOrNull(soap, from.getTargPkeyName());
        // Every key pair goes out with mapping method MIN.
        allocatePairs(soap, from.getKeyColumnPairs().size(), to->pkey);
        appendPairs(soap, from.getKeyColumnPairs(), qvMappingMethodMIN, to->pkey);
        to->pkey_info_valid = true;
    }
    lite.cols_system_mapped = from.isColsSystemMapped();
    if (flags & F::GetFlagColsInfo) {
        // Hash and literal pairs share one array, sized for both counts, with hash pairs first.
        // Example: 3 hash and 2 literal pairs fill slots 0-2 as Hash and slots 3-4 as Literal.
        allocatePairs(soap, from.getHashColumnPairs().size() + from.getLiteralColumnPairs().size(), to->columns);
        appendPairs(soap, from.getHashColumnPairs(), qvMappingMethodHash, to->columns);
        appendPairs(soap, from.getLiteralColumnPairs(), qvMappingMethodLiteral, to->columns);
        to->cols_info_valid = true;
    }
    if (flags & F::GetFlagSystemUserOmitted) {
        const QVColumns& omitted = from.getOmittedColumns();
        to->system_user_omitted.__size = 0;
        to->system_user_omitted.__ptr =
            omitted.size() > 0 ? soap_new_qv__Column(soap, static_cast<int>(omitted.size())) : nullptr;
        // Omitted columns carry only their name, datatype and datatype number, never a format,
        // precision or scale.
        for (const QVColumn& column : omitted) {
            qv__Column& entry = to->system_user_omitted.__ptr[to->system_user_omitted.__size++];
            soap_default_qv__Column(soap, &entry);
            entry.name = soapText(soap, column.getName());
            entry.datatype = soapText(soap, column.getDatatype());
            entry.datatype_number = column.getDatatypeNumber();
        }
        to->system_user_omitted_valid = true;
    }
    if (flags & F::GetFlagSrcAuxInfo) {
        toSoapEnscribeInfo(soap, from.getSrcEnscribeInfo(), to->src_aux_info);
        to->src_aux_info_valid = true;
    }
    if (flags & F::GetFlagTargAuxInfo) {
        toSoapEnscribeInfo(soap, from.getTargEnscribeInfo(), to->targ_aux_info);
        to->targ_aux_info_valid = true;
    }
    // Unlike the other parts, the partition valid marks come from toSoapPartitionInfo's result. A
    // side that was asked for but has no partitions keeps its mark false, while its pointer still
    // refers to an empty info.
    if (flags & F::GetFlagSrcPartition)
        to->src_partition_valid = toSoapPartitionInfo(soap, from.getSrcWhereClauses(), from.getSrcEnscribePartitions(),
                                                      from.getSrcPartitionId(), to->src_partition);
    if (flags & F::GetFlagTargPartition)
        to->targ_partition_valid =
            toSoapPartitionInfo(soap, from.getTargWhereClauses(), from.getTargEnscribePartitions(),
                                from.getTargPartitionId(), to->targ_partition);
    return to;
}
