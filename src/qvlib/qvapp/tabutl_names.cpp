// Quoting and delimiting of object names and the unique-key warnings of the
// table utilities (component qvapp.tabutl).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "qvlib/qvapp/tabutl.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/file_def.h"

namespace {

// These are the component and version strings given in the source context of each raised message.
const char kComponent[] = "qvapp.tabutl";
const char kVersion[] = "tabutl.cpp 1.0";

// The name delimiter, process-wide (set once by a program before use).
char nameDelimiter = '"';

} // namespace

// Text that already starts and ends with q, and is at least two characters long, is copied
// unchanged. If it does not fit in size-1 characters it is truncated and -1 is returned. Otherwise
// the text is wrapped in q, and on success the result is the length written, without the
// terminator.
int32_t qvGetQuotedStr(const char* text, char* out, int32_t size, int split, char q)
{
    if (text == nullptr || out == nullptr || size < 1)
        return -1;
    const size_t length = std::strlen(text);
    if (length >= 2 && text[0] == q && text[length - 1] == q) {
        const size_t taken = std::min(length, static_cast<size_t>(size - 1));
        std::memcpy(out, text, taken);
        out[taken] = '\0';
        return taken == length ? static_cast<int32_t>(taken) : -1;
    }
    int32_t pos = 0;
    // Sizes 1 and 2 get no opening quote.
    if (size != 2 && size > 1)
        out[pos++] = q;
    bool whole = true;
    for (size_t i = 0; i < length; ++i) {
        char expansion[3];
        int32_t k = 0;
        // Doubling and splitting with q '"': a"b becomes "a""b", and with split set s.t becomes
        // "s"."t" (seven characters).
        if (text[i] == q) {
            expansion[k++] = q;
            expansion[k++] = q;
        } else if (split && text[i] == '.') {
            expansion[k++] = q;
            expansion[k++] = '.';
            expansion[k++] = q;
        } else {
            expansion[k++] = text[i];
        }
        // Characters that would not fit before the closing quote are dropped.
        if (pos + k > size - 2) {
            whole = false;
            continue;
        }
        std::memcpy(out + pos, expansion, static_cast<size_t>(k));
        pos += k;
    }
    // The closing quote is written only when it and the terminator both still fit.
    if (pos < size - 1)
        out[pos++] = q;
    else
        whole = false;
    out[pos] = '\0';
    return whole ? pos : -1;
}

// No length is checked. out must hold twice the name's length plus three characters, for example
// "a""b" from a"b.
char* qvDelimitName(const char* name, char* out)
{
    char* p = out;
    *p++ = nameDelimiter;
    for (const char* c = name; *c; ++c) {
        if (*c == nameDelimiter)
            *p++ = nameDelimiter;
        *p++ = *c;
    }
    *p++ = nameDelimiter;
    *p = '\0';
    return out;
}

// Each given part is delimited by qvDelimitName. A dot goes before the schema when a catalog is
// given, and before the table when a schema is given. out starts empty, so passing no part at all
// gives an empty string.
char* qvComposeObjectName(const char* catalog, const char* schema, const char* table, char* out)
{
    out[0] = '\0';
    char* end = out;
    if (catalog != nullptr) {
        qvDelimitName(catalog, end);
        end += std::strlen(end);
    }
    if (schema != nullptr) {
        if (catalog != nullptr)
            *end++ = '.';
        qvDelimitName(schema, end);
        end += std::strlen(end);
    }
    if (table != nullptr) {
        if (schema != nullptr)
            *end++ = '.';
        qvDelimitName(table, end);
    }
    return out;
}

// The delimiter is one process-wide value, and it is read by every later qvDelimitName and
// qvComposeObjectName call.
void qvSetNameDelimiter(char delimiter)
{
    nameDelimiter = delimiter;
}

void qvIssueUniqueKeyStatusWarnings(const file_def* table)
{
    // Nothing is posted for tables whose object_type is 102 or that have no status list.
    if (table == nullptr || table->object_type == 102 || table->uk_status == nullptr)
        return;
    const uint32_t count = TABUTL_arrayGetElements(table->uk_status);
    for (uint32_t i = 0; i < count; ++i) {
        const auto* entry = static_cast<const qvUniqueKeyStatus*>(TABUTL_arrayGetElement(table->uk_status, i));
        char text[500];
        uint32_t number = 869;
        // Only the exact values QV_UK_NONE and QV_UK_NONE_VIABLE give message 869. Any other
        // status gives 1451, with each flagged reason joined by " and ". For example, 0x4|0x10
        // gives "...inclusion of virtual columns and function-based index column." snprintf
        // truncates any text longer than 499 characters.
        if (entry->status == QV_UK_NONE) {
            std::snprintf(text, sizeof text,
                          "No unique key is defined for table %s. All viable columns will be used to represent the "
                          "key, but may not guarantee uniqueness.  KEYCOLS may be used to define the key.",
                          entry->table_name);
        } else if (entry->status == QV_UK_NONE_VIABLE) {
            std::snprintf(text, sizeof text,
                          "No viable unique key is defined for table %s. All viable columns will be used to represent "
                          "the key, but may not guarantee uniqueness.  KEYCOLS may be used to define the key.",
                          entry->table_name);
        } else {
            number = 1451;
            std::string reasons;
            if (entry->status & QV_UK_VIRTUAL_COLUMNS)
                reasons += " virtual columns";
            if (entry->status & QV_UK_USER_TYPES)
                reasons += std::string(reasons.empty() ? " " : " and ") + "user-defined datatypes";
            if (entry->status & QV_UK_FUNCTION_INDEX)
                reasons += std::string(reasons.empty() ? " " : " and ") + "function-based index column";
            std::snprintf(text, sizeof text, "Unique key %s cannot be used due to the inclusion of%s.", entry->key_name,
                          reasons.c_str());
        }
        qvRaiseMessage(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvIssueUniqueKeyStatusWarnings"), number, QV_MSG_POST,
                       text);
    }
}
