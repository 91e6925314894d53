/*
 * Converts a stored compare pair into the light wire form, allocating every wire object from the
 * soap context. toSoapComparePairLite resets the target and copies the pair's name, flags, id and
 * dates. It hands each side's table, catalog and schema to toSoapTableInfo, which fills a small
 * attribute array with only the nonempty names. toSoapStatus shifts the stored status into the
 * wire numbering.
 */
#include "app/korvessa2_0/service/group/ComparePairLite.h"

#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/SoapDateTime.h"
#include "soapH.h"

namespace {

// The catalog entry goes before the schema entry; empty names are left out.
void toSoapTableInfo(struct soap* soap, const std::string& table, const std::string& catalog, const std::string& schema,
                     qv__TableInfo& to)
{
    to.table_name = soapText(soap, table);
    // Two slots, one for each possible entry. __size counts only the slots filled: an empty
    // catalog with schema "S1" gives size 1, and the schema entry sits in slot 0.
    to.attributes.__ptr = soap_new_qv__NameValuePair(soap, 2);
    to.attributes.__size = 0;
    const std::pair<qv__NameTypes, const std::string*> entries[] = {{qvNameTypeTableInfoCatalogName, &catalog},
                                                                    {qvNameTypeTableInfoSchemaName, &schema}};
    for (const auto& entry : entries) {
        if (entry.second->empty())
            continue;
        // The post-increment takes the next free slot and grows the count in one step. The loop
        // has two entries, so it never passes the two slots allocated above.
        qv__NameValuePair& pair = to.attributes.__ptr[to.attributes.__size++];
        soap_default_qv__NameValuePair(soap, &pair);
        pair.name = entry.first;
        pair.value = soapText(soap, *entry.second);
    }
}

// Stored statuses 0 to 3 travel as 1 to 4; any other leaves 0.
qv__CPStatus toSoapStatus(int32_t stored)
{
    // For example, stored 2 travels as 3, while stored -1 or 4 travels as 0.
    return stored >= 0 && stored <= 3 ? static_cast<qv__CPStatus>(stored + 1) : static_cast<qv__CPStatus>(0);
}

} // namespace

void toSoapComparePairLite(struct soap* soap, const QVComparePair& from, qv__ComparePairLite& to)
{
    // Resetting first means every field not set below, the profile pointer among them, keeps its
    // default value.
    soap_default_qv__ComparePairLite(soap, &to);
    to.name = soapText(soap, from.getName());
    toSoapTableInfo(soap, from.getSrcTableName(), from.getSrcCatalogName(), from.getSrcSchemaName(), to.src_table);
    toSoapTableInfo(soap, from.getTargTableName(), from.getTargCatalogName(), from.getTargSchemaName(), to.targ_table);
    to.enabled = from.isEnabled();
    to.status = toSoapStatus(from.getStatus());
    // The stored id is narrowed to the wire's unsigned type.
    to.id = static_cast<unsigned>(from.getId());
    to.creation_date = newSoapDateTime(soap, from.getCreateDate());
    to.validation_date = newSoapDateTime(soap, from.getValidationDate());
    const QVProfile& profile = from.getProfile();
    // A profile object is attached only when the profile has a name; otherwise the pointer stays
    // as the reset left it.
    if (!profile.getName().empty()) {
        to.profile = soap_new_qv__ProfileLite(soap);
        soap_default_qv__ProfileLite(soap, to.profile);
        to.profile->name = soapText(soap, profile.getName());
        to.profile->description = soapTextOrNull(soap, profile.getDescription());
    }
    to.pkey_system_mapped = from.isPkeySystemMapped();
    to.cols_system_mapped = from.isColsSystemMapped();
    to.has_src_partition = from.hasSrcPartitions();
    to.has_targ_partition = from.hasTargPartitions();
    to.has_src_enscribe_info = from.hasSrcEnscribeInfo();
    to.has_targ_enscribe_info = from.hasTargEnscribeInfo();
    to.delta_processing_enabled = from.getDeltaProcessingEnabled();
}
