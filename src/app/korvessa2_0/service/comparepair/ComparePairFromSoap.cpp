/*
 * Turns the request's compare pair into a QVComparePair and runs the checks on it, with each
 * failure added to the call's SoapError. fromSoapComparePair runs the steps in a fixed order:
 * required texts and table names, then plain fields and table attributes, then partition name
 * checks, partitions, key pairs, column pairs, omitted columns and NonStop settings, and last the
 * schema and key checks on the built object. eachPartitionName picks the list the same way
 * fromSoapPartitionInfo does, so the name checks and the conversion look at the same entries. A
 * false result can leave `to` partly filled.
 */
#include "app/korvessa2_0/service/comparepair/ComparePairFromSoap.h"

#include <set>
#include <string>

#include "app/korvessa2_0/defs/format/FormatNames.h"
#include "app/korvessa2_0/service/common/NameLength.h"
#include "app/korvessa2_0/service/common/RequiredText.h"
#include "app/korvessa2_0/service/common/ValidateName.h"
#include "app/korvessa2_0/service/errors/SoapError.h"
#include "soapH.h"

namespace {

// The length limit that validateName applies to each partition name.
const unsigned kMaxPartitionNameLength = 256;

// An absent optional flag counts as false.
bool isTrue(const bool* flag)
{
    return flag && *flag;
}

// A null text becomes an empty string, so setters such as the group name or the datatype never
// receive a null pointer.
std::string textOf(const char* text)
{
    return text ? text : "";
}

// This may return null when the request gives no partition info for the side; eachPartitionName
// accepts null.
const qv__PartitionInfo* partitionOf(const qv__ComparePair& from, QVComparePair::side side)
{
    return side == QVComparePair::source ? from.src_partition : from.targ_partition;
}

bool hasWhereClauses(const qv__PartitionInfo& info)
{
    return info.where_clauses && info.where_clauses->__size > 0;
}

bool hasEnscribePartitions(const qv__PartitionInfo& info)
{
    return info.enscribe_partitions && info.enscribe_partitions->__size > 0;
}

// Calls visit with the name of each entry of the list the side would use
// (where clauses first), entries without a name left out, until visit
// answers false; false then.
template <class Visit> bool eachPartitionName(const qv__PartitionInfo* info, Visit visit)
{
    // A side with no partition info has no names, so it passes.
    if (!info)
        return true;
    // When both lists have entries, only the where clauses are visited. This matches
    // fromSoapPartitionInfo, which stores only the where clauses in that case.
    if (hasWhereClauses(*info)) {
        for (int i = 0; i < info->where_clauses->__size; ++i)
            if (info->where_clauses->__ptr[i].name && !visit(info->where_clauses->__ptr[i].name))
                return false;
    } else if (hasEnscribePartitions(*info)) {
        for (int i = 0; i < info->enscribe_partitions->__size; ++i)
            if (info->enscribe_partitions->__ptr[i].name && !visit(info->enscribe_partitions->__ptr[i].name))
                return false;
    }
    // When neither list has entries, there is nothing to visit, and the result is true.
    return true;
}

bool validateSidePartitionNames(SoapError& errors, const qv__PartitionInfo* info)
{
    // The side stops at its first bad name, so only that name's error is added.
    return eachPartitionName(info, [&errors](const char* name) {
        // An empty partition name is an unnamed partition, as before.
        return !*name || validateName(errors, "Partition", name, kMaxPartitionNameLength);
    });
}

bool checkSideDuplicates(SoapError& errors, const qv__PartitionInfo* info)
{
    // `seen` is per side, so a name used once on each side is not a repeat. Empty names are
    // inserted too, so two empty names on one side count as a repeat.
    std::set<std::string> seen;
    return eachPartitionName(info, [&](const char* name) {
        if (seen.insert(name).second)
            return true;
        // For example, a source list "p1", "p2", "p1" inserts two names, adds 158 with "p1" on the
        // third and ends the walk.
        errors.add(158, name);
        return false;
    });
}

// When keys is non-null, every pair goes there whatever its method. Otherwise both hash and
// literal must be non-null. For example, a pair whose method is qvMappingMethodHash goes to hash,
// and any other method goes to literal.
bool appendPairs(SoapError& errors, const qv__ArrayOfColumnPair& from, QVColumnPairs* keys, QVColumnPairs* hash,
                 QVColumnPairs* literal)
{
    for (int i = 0; i < from.__size; ++i) {
        const qv__ColumnPair& entry = from.__ptr[i];
        QVColumnPair pair;
        // The source column is converted before the target. The first failing column ends the
        // list, and the pairs appended before it stay in the target lists.
        if (!fromSoapColumn(errors, entry.src, pair.getSrc()) || !fromSoapColumn(errors, entry.targ, pair.getTarg()))
            return false;
        if (keys)
            keys->append(pair);
        else if (entry.mapping_method == qvMappingMethodHash)
            hash->append(pair);
        else
            literal->append(pair);
    }
    return true;
}

} // namespace

// The name is required. A null datatype is stored as an empty string.
bool fromSoapColumn(SoapError& errors, const qv__Column& from, QVColumn& to)
{
    if (!requireText(errors, from.name, "name"))
        return false;
    to.setName(from.name);
    to.setDatatype(textOf(from.datatype));
    to.setDatatypeNumber(from.datatype_number);
    fromSoapColumnFormat(from, to);
    return true;
}

void fromSoapColumnFormat(const qv__Column& from, QVColumn& to)
{
    // An absent format or format 0 means no format, and precision, scale and timezone are then
    // ignored even when given.
    if (!from.format || *from.format == 0)
        return;
    to.setFormat(toFormat(static_cast<int32_t>(*from.format)));
    // A value of -1 for precision or scale is treated like an absent one.
    if (from.precision && *from.precision != -1)
        to.setPrecision(*from.precision);
    if (from.scale && *from.scale != -1)
        to.setScale(*from.scale);
    if (from.timezone)
        to.setTimezone(from.timezone);
}

// The side is marked as changed before the lists are looked at, so even a request with both lists
// empty marks it.
void fromSoapPartitionInfo(const qv__PartitionInfo& from, QVComparePair& to, QVComparePair::side side)
{
    const bool isSource = side == QVComparePair::source;
    if (isSource)
        to.setSrcPartitionsChanged(true);
    else
        to.setTargPartitionsChanged(true);
    // 0 means no entry was marked default. Positions counted from 1 start at the first stored
    // entry.
    int32_t defaultId = 0;
    if (hasWhereClauses(from)) {
        std::vector<QVWhereClause>& list = isSource ? to.getSrcWhereClauses() : to.getTargWhereClauses();
        for (int i = 0; i < from.where_clauses->__size; ++i) {
            const qv__SQLWhereClause& entry = from.where_clauses->__ptr[i];
            // Skipped entries take no position. For example, entries A (no clause), B, then C
            // marked default store B and C, and defaultId becomes 2.
            if (!entry.name || !entry.where_clause)
                continue;
            QVWhereClause clause;
            clause.setWhereClause(entry.where_clause);
            clause.setName(entry.name);
            list.push_back(clause);
            // When several entries are marked default, the last stored one wins.
            if (isTrue(entry.is_default))
                defaultId = static_cast<int32_t>(list.size());
        }
    } else if (hasEnscribePartitions(from)) {
        std::vector<QVEnscribePartition>& list =
            isSource ? to.getSrcEnscribePartitions() : to.getTargEnscribePartitions();
        for (int i = 0; i < from.enscribe_partitions->__size; ++i) {
            const qv__EnscribePartition& entry = from.enscribe_partitions->__ptr[i];
            if (!entry.name)
                continue;
            QVEnscribePartition partition;
            if (entry.start_key)
                partition.setStartKey(entry.start_key);
            if (entry.end_key)
                partition.setEndKey(entry.end_key);
            partition.setAscii(entry.is_ascii);
            partition.setName(entry.name);
            list.push_back(partition);
            if (isTrue(entry.is_default))
                defaultId = static_cast<int32_t>(list.size());
        }
    } else {
        // With no list, nothing is stored and the side's partition id is left as it was.
        return;
    }
    // When no entry is marked default, the side keeps the partition id it already held.
    if (defaultId == 0)
        return;
    if (isSource)
        to.setSrcPartitionId(defaultId);
    else
        to.setTargPartitionId(defaultId);
}

void fromSoapTableAttributes(const qv__TableInfo& from, QVComparePair& to, QVComparePair::side side)
{
    const bool isSource = side == QVComparePair::source;
    // Entries without a value are skipped. Names other than schema and catalog are ignored, and a
    // later entry for one attribute overwrites an earlier one.
    for (int i = 0; i < from.attributes.__size; ++i) {
        const qv__NameValuePair& entry = from.attributes.__ptr[i];
        if (!entry.value)
            continue;
        if (entry.name == qvNameTypeTableInfoSchemaName) {
            if (isSource)
                to.setSrcSchemaName(entry.value);
            else
                to.setTargSchemaName(entry.value);
        } else if (entry.name == qvNameTypeTableInfoCatalogName) {
            if (isSource)
                to.setSrcCatalogName(entry.value);
            else
                to.setTargCatalogName(entry.value);
        }
    }
}

void fromSoapEnscribeInfo(const qv__TableAuxInfo& from, QVComparePair::QVEnscribeInfo& to)
{
    for (int i = 0; i < from.info.__size; ++i) {
        const qv__NameValuePair& entry = from.info.__ptr[i];
        // Entries marked default or without a value add nothing, so an existing setting for that
        // attribute stays.
        if (isTrue(entry.is_default) || !entry.value)
            continue;
        const QVComparePair::QVEnscribeInfoAttribute attribute =
            QVComparePair::toEnscribeInfoAttribute(static_cast<int32_t>(entry.name));
        // Names the pair does not know map to NoEnscribeInfoAttribute and are dropped.
        if (attribute == QVComparePair::NoEnscribeInfoAttribute)
            continue;
        // An existing attribute is overwritten, so the last entry in the request wins.
        auto found = to.find(attribute);
        if (found != to.end())
            found->second = entry.value;
        else
            to.insert(attribute, entry.value);
    }
}

bool fromSoapKeyPairs(SoapError& errors, const qv__ComparePair& from, QVComparePair& to)
{
    return appendPairs(errors, from.pkey, &to.getKeyColumnPairs(), nullptr, nullptr);
}

bool fromSoapColumnPairs(SoapError& errors, const qv__ComparePair& from, QVComparePair& to)
{
    return appendPairs(errors, from.columns, nullptr, &to.getHashColumnPairs(), &to.getLiteralColumnPairs());
}

bool fromSoapOmittedColumns(SoapError& errors, const qv__ComparePair& from, QVComparePair& to)
{
    // The omitted list is read only when the request says columns are system-mapped. Otherwise the
    // list is ignored and the step succeeds.
    if (!from.compare_pair.cols_system_mapped)
        return true;
    for (int i = 0; i < from.system_user_omitted.__size; ++i) {
        QVColumn column;
        if (!fromSoapColumn(errors, from.system_user_omitted.__ptr[i], column))
            return false;
        to.getOmittedColumns().append(column);
    }
    return true;
}

bool validatePartitionNames(SoapError& errors, const qv__ComparePair& from)
{
    // Both sides are evaluated before combining the results, so bad names on both sides are
    // reported in one call.
    const bool source = validateSidePartitionNames(errors, from.src_partition);
    const bool target = validateSidePartitionNames(errors, from.targ_partition);
    return source && target;
}

bool checkDuplicatePartitionNames(SoapError& errors, const qv__ComparePair& from)
{
    // The && short-circuits, so after a source duplicate the target is not checked.
    return checkSideDuplicates(errors, partitionOf(from, QVComparePair::source)) &&
           checkSideDuplicates(errors, partitionOf(from, QVComparePair::target));
}

bool checkTableInfoAttributes(SoapError& errors, const QVComparePair& pair, bool source, bool target)
{
    // Only the first failing side is reported. The source is checked first.
    if (source && pair.getSrcSchemaName().empty() && pair.getSrcCatalogName().empty()) {
        errors.add(223, "source", "schema");
        return false;
    }
    if (target && pair.getTargSchemaName().empty() && pair.getTargCatalogName().empty()) {
        errors.add(223, "target", "schema");
        return false;
    }
    return true;
}

bool checkKeyColumns(SoapError& errors, const QVComparePair& pair)
{
    if (pair.isPkeySystemMapped() || pair.getKeyColumnPairs().size() > 0)
        return true;
    errors.add(225, pair.getName().c_str());
    return false;
}

bool fromSoapComparePair(SoapError& errors, const qv__GroupLite& group, const qv__ComparePair& from, QVComparePair& to)
{
    const qv__ComparePairLite& lite = from.compare_pair;
    // The checks short-circuit, so only the first failure is reported. The required-text checks
    // come first, so checkTableName never sees a null.
    if (!requireText(errors, lite.name, "name") || !requireText(errors, lite.src_table.table_name, "table-name") ||
        !requireText(errors, lite.targ_table.table_name, "table-name") ||
        !checkTableName(errors, lite.src_table.table_name) || !checkTableName(errors, lite.targ_table.table_name))
        return false;
    to.setGroupName(textOf(group.name));
    if (lite.profile && lite.profile->name)
        to.getProfile().setName(lite.profile->name);
    to.setSrcTableName(lite.src_table.table_name);
    to.setTargTableName(lite.targ_table.table_name);
    to.setName(lite.name);
    fromSoapTableAttributes(lite.src_table, to, QVComparePair::source);
    fromSoapTableAttributes(lite.targ_table, to, QVComparePair::target);
    to.setEnabled(lite.enabled);
    to.setPkeySystemMapped(lite.pkey_system_mapped);
    to.setColsSystemMapped(lite.cols_system_mapped);
    to.setDeltaProcessingEnabled(lite.delta_processing_enabled);
    if (from.src_pkey_name)
        to.setSrcPkeyName(from.src_pkey_name);
    if (from.targ_pkey_name)
        to.setTargPkeyName(from.targ_pkey_name);
    // The names are checked before any partition is copied, so a failed check leaves no partitions
    // in `to`.
    if (!validatePartitionNames(errors, from) || !checkDuplicatePartitionNames(errors, from))
        return false;
    if (from.src_partition)
        fromSoapPartitionInfo(*from.src_partition, to, QVComparePair::source);
    if (from.targ_partition)
        fromSoapPartitionInfo(*from.targ_partition, to, QVComparePair::target);
    if (!fromSoapKeyPairs(errors, from, to) || !fromSoapColumnPairs(errors, from, to) ||
        !fromSoapOmittedColumns(errors, from, to))
        return false;
    fromSoapEnscribeInfo(from.src_aux_info, to.getSrcEnscribeInfo());
    fromSoapEnscribeInfo(from.targ_aux_info, to.getTargEnscribeInfo());
    // Both checks read the built object, so the schema and catalog come from the attributes
    // converted above.
    return checkTableInfoAttributes(errors, to, true, true) && checkKeyColumns(errors, to);
}
