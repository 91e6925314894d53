// Key and column lookups and comparisons of the table utilities (component
// qvapp.tabutl).
#include <cstdlib>
#include <cstring>
#include <string>

#include "qvlib/qvapp/recutl_types.h"
#include "qvlib/qvapp/tabutl.h"
#include "qvlib/qvstd/file_def.h"
#include "qvlib/qvstd/strutl.h"
#include "qvlib/qvstd/tdebug.h"

// Traces the function name only when the TDEBUG_SYS flag is on.
#define TRACE_ENTRY(name)                                                                                              \
    if (TDEBUG_on(TDEBUG_SYS))                                                                                         \
    TDEBUG_traceString(__FILE__, __LINE__, name)

namespace {

// Exact matches first, then matches ignoring case; columns for which skip
// answers true take no part.
template <typename Skip> int16_t findColumn(const file_def* table, const char* name, int32_t* exact, Skip skip)
{
    if (table == nullptr || name == nullptr)
        return -1;
    // An exact match anywhere beats an earlier match that ignores case. With columns "Id" at 0 and
    // "ID" at 1, the name "ID" gives 1 with *exact 1, and "id" gives 0 with *exact 0. If *exact is
    // given and no column matches, it is left as it was.
    for (int pass = 0; pass < 2; ++pass) {
        for (int16_t i = 0; i < table->num_cols; ++i) {
            const char* columnName = table->cols[i].name;
            // Columns without a name never match.
            if (columnName == nullptr || skip(i))
                continue;
            const bool match = pass == 0 ? std::strcmp(columnName, name) == 0 : qvStrCaseCmp(columnName, name) == 0;
            if (match) {
                if (exact != nullptr)
                    *exact = pass == 0 ? 1 : 0;
                return i;
            }
        }
    }
    return -1;
}

bool mappedToSource(const file_def* table, int16_t column)
{
    // source_mapped is read as one int32_t flag per column number. A null list skips no column.
    const int32_t* flags = static_cast<const int32_t*>(table->source_mapped);
    return flags != nullptr && flags[column] != 0;
}

// Every "-" of the name becomes "_".
void dashesToUnderscores(char* name)
{
    for (char* p = name; *p; ++p)
        if (*p == '-')
            *p = '_';
}

// The column's io value as a terminated text and whether it is empty.
std::string valueText(const col_def* col)
{
    const char* data = static_cast<const char*>(col->io.data_ptr);
    // No data pointer, or zero or fewer retrieved bytes, counts as an empty value. strnlen stops
    // at the first zero byte and never reads past bytes_retrieved.
    if (data == nullptr || col->io.bytes_retrieved <= 0)
        return std::string();
    return std::string(data, strnlen(data, static_cast<size_t>(col->io.bytes_retrieved)));
}

const char* afterLastDot(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr ? dot + 1 : name;
}

} // namespace

// A linear search over the key column numbers. The table must not be null.
int qvPartOfKey(int16_t column, const file_def* table)
{
    TRACE_ENTRY("qvPartOfKey");
    for (int i = 0; i < table->num_key_cols; ++i)
        if (table->keys[i] == column)
            return 1;
    return 0;
}

int qvPartOfMappedKey(int16_t column, const qvColumnMapping* mapping)
{
    TRACE_ENTRY("qvPartOfMappedKey");
    for (int i = 0; i < mapping->num_mapped_keys; ++i)
        if (mapping->mapped_keys[i] == column)
            return 1;
    return 0;
}

int16_t qvFindColIndexFromName(const file_def* table, const char* name)
{
    TRACE_ENTRY("qvFindColIndexFromName");
    return findColumn(table, name, nullptr, [](int16_t) { return false; });
}

int16_t qvFindColIndexFromNameWithSub(const file_def* table, char* name)
{
    TRACE_ENTRY("qvFindColIndexFromNameWithSub");
    // The dash substitution happens only after a failed plain lookup. It changes the caller's text
    // even when the second lookup also fails; for example, "ORDER-ID" stays "ORDER_ID".
    int16_t found = qvFindColIndexFromName(table, name);
    if (found < 0 && name != nullptr) {
        dashesToUnderscores(name);
        found = qvFindColIndexFromName(table, name);
    }
    return found;
}

int16_t qvFindUniqueColIndexFromName(const file_def* table, const char* name, int32_t* exact)
{
    TRACE_ENTRY("qvFindUniqueColIndexFromName");
    return findColumn(table, name, exact, [table](int16_t i) { return mappedToSource(table, i); });
}

int16_t qvFindUniqueColIndexFromNameWithSub(const file_def* table, char* name, int32_t* exact)
{
    TRACE_ENTRY("qvFindUniqueColIndexFromNameWithSub");
    int16_t found = qvFindUniqueColIndexFromName(table, name, exact);
    if (found < 0 && name != nullptr) {
        dashesToUnderscores(name);
        found = qvFindUniqueColIndexFromName(table, name, exact);
    }
    return found;
}

// Key entries outside 0 to num_cols-1 add nothing to the total.
int32_t qvGetPkLength(const file_def* table)
{
    TRACE_ENTRY("qvGetPkLength");
    int32_t total = 0;
    for (int i = 0; i < table->num_key_cols; ++i) {
        const int16_t column = table->keys[i];
        if (column >= 0 && column < table->num_cols)
            total += static_cast<int32_t>(table->cols[column].ext_len);
    }
    return total;
}

int qvCompareColumnData(const col_def* a, const col_def* b)
{
    TRACE_ENTRY("qvCompareColumnData");
    const std::string first = valueText(a), second = valueText(b);
    // An empty value sorts before any non-empty one, and two empty values are equal.
    if (first.empty() && second.empty())
        return 0;
    if (first.empty())
        return -1;
    if (second.empty())
        return 1;
    // Text order is used unless both columns are numeric. Numeric columns compare by atof, so "10"
    // against "9" gives 1, where strcmp would give -1.
    if (!a->is_numeric || !b->is_numeric) {
        const int order = std::strcmp(first.c_str(), second.c_str());
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    const double x = std::atof(first.c_str()), y = std::atof(second.c_str());
    return x == y ? 0 : x < y ? -1 : 1;
}

int qvMatchTableNames(const char* a, const char* b, int qualified)
{
    TRACE_ENTRY("qvMatchTableNames");
    // With qualified set, "db.sch.T" and "t" reduce to "T" and "t", which match. A name without a
    // dot is compared whole.
    if (qualified) {
        a = afterLastDot(a);
        b = afterLastDot(b);
    }
    return qvStrCaseCmp(a, b) == 0 ? 1 : 0;
}

int qvIsNcharSourceData(const qvColumnMapping* mapping, int16_t targetColumn)
{
    TRACE_ENTRY("qvIsNcharSourceData");
    if (mapping == nullptr || mapping->source_def == nullptr || targetColumn < 0)
        return 0;
    // entries is indexed by targetColumn, so it must be a position within the mapping's entry
    // list. Only negative values are refused.
    const int16_t source = mapping->entries[targetColumn].source_col;
    if (source < 0 || source >= mapping->source_def->num_cols)
        return 0;
    return qvIsNcharColumn(&mapping->source_def->cols[source]) ? 1 : 0;
}
