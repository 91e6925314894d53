/*
 * Builds compare-pair requests from compact descriptions and turns replies into plain values a
 * test can compare. makePair expands a PairSpec, with its Col and Where entries, into a
 * qv__ComparePair whose strings and arrays are all allocated with the call's soap context, and
 * makeGroup does the same for the group that holds the pair. getById sends one GetById request and
 * returns its status, fault codes and the pair, both as a struct and as XML text from xmlOf, so
 * two reads can be compared whole. answerOf and errorText reduce a call's outcome to values.
 */
#pragma once
// Compare-pair requests for the service tests: a compact description of a
// wire compare pair built in a call's memory, the calls, and a text form of
// a reply's compare pair to compare two replies whole.
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DefinitionServiceFixture.h"

namespace cptest {

using deftest::Call;
using deftest::Names;

// Outcome of one call: the SOAP status (SOAP_OK until set), every fault code the call reports, and
// the parameters of its first error only.
struct Answer {
    int status = SOAP_OK;
    std::vector<int> codes;
    Names params; // of the first error
};

// Codes and params are read inside the body, so they come after the request passed as status has
// run, whatever order the arguments are evaluated in.
inline Answer answerOf(int status, const Call& call)
{
    return Answer{status, call.faultCodes(), call.firstParams()};
}

// A column: name, datatype and its number (null name: absent); format 0
// sends no format.
struct Col {
    const char* name;
    const char* datatype = "";
    int number = 0;
    int format = 0;
};
using ColPair = std::pair<Col, Col>;

// A where clause; null name or clause: absent.
struct Where {
    const char* name;
    // A clause given only a name sends 1=1 as its text and is not marked default.
    const char* clause = "1=1";
    bool isDefault = false;
};

// The defaults describe pair p1 comparing main.T with itself on key ID and hashed columns NAME and
// AMOUNT, so each test changes only what it checks. The update-only fields are copied on create
// too, where they keep 0 and false.
struct PairSpec {
    const char* name = "p1";
    const char* srcTable = "T";
    const char* targTable = "T";
    const char* srcSchema = "main";
    const char* targSchema = "main";
    bool pkeySystemMapped = false;
    bool colsSystemMapped = false;
    bool deltaProcessing = false;
    std::vector<ColPair> keys = {{{"ID", "NUMBER", 2}, {"ID", "NUMBER", 2}}};
    std::vector<ColPair> hash = {{{"NAME", "VARCHAR2", 3001}, {"NAME", "VARCHAR2", 3001}},
                                 {{"AMOUNT", "NUMBER", 2}, {"AMOUNT", "NUMBER", 2}}};
    std::vector<ColPair> literal;
    std::vector<Col> omitted;
    // This decides whether a partition element goes at all; with it set and srcWhere empty, an
    // empty clause list is sent.
    bool sendSrcPartition = false;
    std::vector<Where> srcWhere;
    bool sendTargPartition = false;
    std::vector<Where> targWhere;
    // Auxiliary settings as a name number and text, sent in order with duplicates kept.
    std::vector<std::pair<int, const char*>> srcAux;
    // Update only.
    unsigned handle = 0;
    bool pkeyValid = false;
    bool colsValid = false;
    bool omittedValid = false;
    bool srcAuxValid = false;
    bool srcPartitionValid = false;
    bool targPartitionValid = false;
};

// Copies into the soap context so the string lives with the request; null stays null, which is how
// a Col or Where marks a field absent.
inline char* text(struct soap* soap, const char* value)
{
    return value ? soap_strdup(soap, value) : nullptr;
}

inline void fillColumn(struct soap* soap, qv__Column& to, const Col& from)
{
    // Starting from the gSOAP defaults leaves format and the other optional pointers null unless
    // set below.
    soap_default_qv__Column(soap, &to);
    to.name = text(soap, from.name);
    to.datatype = text(soap, from.datatype);
    to.datatype_number = from.number;
    // Format 0 leaves format null, so no format element is sent; any other number is sent cast to
    // the enum as given.
    if (from.format != 0) {
        to.format = soap_new_qv__ComparisonFormatType(soap);
        *to.format = static_cast<qv__ComparisonFormatType>(from.format);
    }
}

inline void fillPairs(struct soap* soap, qv__ArrayOfColumnPair& to, const std::vector<ColPair>& hash,
                      const std::vector<ColPair>& literal)
{
    // Both lists share one array, hash entries first: the default spec's two hash pairs and no
    // literals give __size 2 in a three-slot array.
    to.__size = 0;
    to.__ptr = soap_new_qv__ColumnPair(soap, static_cast<int>(hash.size() + literal.size()) + 1);
    for (const auto* list : {&hash, &literal})
        for (const ColPair& pair : *list) {
            qv__ColumnPair& entry = to.__ptr[to.__size++];
            soap_default_qv__ColumnPair(soap, &entry);
            fillColumn(soap, entry.src, pair.first);
            fillColumn(soap, entry.targ, pair.second);
            // The mapping method comes from which list the entry belongs to, found by comparing
            // list addresses.
            entry.mapping_method = list == &hash ? qvMappingMethodHash : qvMappingMethodLiteral;
        }
}

inline qv__PartitionInfo* partitionInfo(struct soap* soap, const std::vector<Where>& clauses)
{
    qv__PartitionInfo* info = soap_new_qv__PartitionInfo(soap);
    soap_default_qv__PartitionInfo(soap, info);
    info->where_clauses = soap_new_qv__ArrayOfSQLWhereClause(soap);
    soap_default_qv__ArrayOfSQLWhereClause(soap, info->where_clauses);
    // One slot more than the clauses; __size, zeroed by soap_default above, counts only the filled
    // entries.
    info->where_clauses->__ptr = soap_new_qv__SQLWhereClause(soap, static_cast<int>(clauses.size()) + 1);
    for (const Where& clause : clauses) {
        qv__SQLWhereClause& entry = info->where_clauses->__ptr[info->where_clauses->__size++];
        soap_default_qv__SQLWhereClause(soap, &entry);
        entry.name = text(soap, clause.name);
        entry.where_clause = text(soap, clause.clause);
        // is_default goes only for marked clauses; unmarked ones leave it null rather than sending
        // false.
        if (clause.isDefault) {
            entry.is_default = soap_new_bool(soap);
            *entry.is_default = true;
        }
    }
    return info;
}

inline void fillTable(struct soap* soap, qv__TableInfo& to, const char* table, const char* schema)
{
    to.table_name = text(soap, table);
    to.attributes.__size = 0;
    // The attribute array always gets one slot; a null schema leaves it empty, which is how a spec
    // sends no schema.
    to.attributes.__ptr = soap_new_qv__NameValuePair(soap, 1);
    if (!schema)
        return;
    qv__NameValuePair& entry = to.attributes.__ptr[to.attributes.__size++];
    soap_default_qv__NameValuePair(soap, &entry);
    // The schema is the only attribute, sent under name number 104.
    entry.name = static_cast<qv__NameTypes>(104);
    entry.value = text(soap, schema);
}

inline qv__ComparePair* makePair(struct soap* soap, const PairSpec& spec)
{
    qv__ComparePair* pair = soap_new_qv__ComparePair(soap);
    soap_default_qv__ComparePair(soap, pair);
    pair->compare_pair.name = text(soap, spec.name);
    fillTable(soap, pair->compare_pair.src_table, spec.srcTable, spec.srcSchema);
    fillTable(soap, pair->compare_pair.targ_table, spec.targTable, spec.targSchema);
    // Always sent enabled; PairSpec has no field to change it.
    pair->compare_pair.enabled = true;
    pair->compare_pair.pkey_system_mapped = spec.pkeySystemMapped;
    pair->compare_pair.cols_system_mapped = spec.colsSystemMapped;
    pair->compare_pair.delta_processing_enabled = spec.deltaProcessing;
    // Key pairs pass an empty literal list, so every key pair goes out with the hash mapping
    // method.
    fillPairs(soap, pair->pkey, spec.keys, {});
    fillPairs(soap, pair->columns, spec.hash, spec.literal);
    pair->system_user_omitted.__ptr = soap_new_qv__Column(soap, static_cast<int>(spec.omitted.size()) + 1);
    for (const Col& column : spec.omitted)
        fillColumn(soap, pair->system_user_omitted.__ptr[pair->system_user_omitted.__size++], column);
    // Without the send flags the partition pointers stay null, so no partition element appears,
    // unlike an empty clause list.
    if (spec.sendSrcPartition)
        pair->src_partition = partitionInfo(soap, spec.srcWhere);
    if (spec.sendTargPartition)
        pair->targ_partition = partitionInfo(soap, spec.targWhere);
    pair->src_aux_info.info.__ptr = soap_new_qv__NameValuePair(soap, static_cast<int>(spec.srcAux.size()) + 1);
    for (const auto& setting : spec.srcAux) {
        qv__NameValuePair& entry = pair->src_aux_info.info.__ptr[pair->src_aux_info.info.__size++];
        soap_default_qv__NameValuePair(soap, &entry);
        entry.name = static_cast<qv__NameTypes>(setting.first);
        entry.value = text(soap, setting.second);
    }
    pair->handle = spec.handle;
    pair->pkey_info_valid = spec.pkeyValid;
    pair->cols_info_valid = spec.colsValid;
    pair->system_user_omitted_valid = spec.omittedValid;
    pair->src_aux_info_valid = spec.srcAuxValid;
    pair->src_partition_valid = spec.srcPartitionValid;
    pair->targ_partition_valid = spec.targPartitionValid;
    return pair;
}

// Connection names default to the fixture's src and targ; get and delete pass null to send the
// group name alone.
inline qv__GroupLite* makeGroup(struct soap* soap, const char* name, const char* src = "src", const char* targ = "targ")
{
    qv__GroupLite* group = soap_new_qv__GroupLite(soap);
    soap_default_qv__GroupLite(soap, group);
    group->name = text(soap, name);
    group->src_conn_name = text(soap, src);
    group->targ_conn_name = text(soap, targ);
    return group;
}

// The compare pair of a reply as XML text, for comparing two replies whole.
inline std::string xmlOf(struct soap* soap, const qv__ComparePair& pair)
{
    std::ostringstream out;
    // The output stream points at a local buffer for this one write and is cleared after, so no
    // later send on this context writes into the destroyed buffer.
    soap->os = &out;
    soap_write_qv__ComparePair(soap, &pair);
    soap->os = nullptr;
    return out.str();
}

// "code(param, ...)" of a wire error, "-" for none.
inline std::string errorText(const qv__Error* error)
{
    // Example: code 179 with params ComparePair and 240 gives 179(ComparePair, 240); a null param
    // value prints as nothing between its commas.
    if (!error)
        return "-";
    std::string text = std::to_string(error->err_code) + "(";
    for (int i = 0; i < error->err_params.__size; ++i)
        text += std::string(i ? ", " : "") +
                (error->err_params.__ptr[i].param_value ? error->err_params.__ptr[i].param_value : "");
    return text + ")";
}

// GetById with the listed flags (absent: no list at all).
struct Got {
    Answer answer;
    std::string xml;
    qv__ComparePair* pair = nullptr; // lives as long as the call
};

inline Got getById(Call& call, const char* group, unsigned id, const std::vector<int>* flags)
{
    // The list is filled only from flags, so a null pointer sends no list while an empty vector
    // sends a list of size zero.
    qv__ArrayOfCPGetFlags list;
    std::vector<qv__CPGetFlags> values;
    if (flags)
        for (int flag : *flags)
            values.push_back(static_cast<qv__CPGetFlags>(flag));
    // list points into values, which stays alive until the call below has returned.
    list.__ptr = values.empty() ? nullptr : values.data();
    list.__size = static_cast<int>(values.size());
    qv__ComparePairGetByIdResponse r;
    Got got;
    got.answer = answerOf(soap_call_qv__ComparePairGetById(call.soap(), call.url(), nullptr,
                                                           makeGroup(call.soap(), group, nullptr, nullptr), id,
                                                           flags ? &list : nullptr, r),
                          call);
    got.pair = r.compare_pair;
    // xml stays empty when the reply carries no pair, as on a fault.
    if (got.pair)
        got.xml = xmlOf(call.soap(), *got.pair);
    return got;
}

} // namespace cptest
