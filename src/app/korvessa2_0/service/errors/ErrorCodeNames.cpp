/*
 * Maps error codes to "qv:"-prefixed names and to their table entries, both through
 * findErrorCodeEntry. The names are built once, on first use, in table order, so an entry's offset
 * from the start of the table indexes its name.
 */
#include "app/korvessa2_0/service/errors/ErrorCodeNames.h"

#include <string>
#include <vector>

namespace {

// "qv:<name>" for every entry, built once; indexes follow the table.
const std::vector<std::string>& qualifiedNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        const ErrorCodeEntry* entries = errorCodeEntries();
        for (std::size_t i = 0; i < errorCodeEntryCount(); ++i)
            all.push_back(std::string("qv:") + entries[i].name);
        return all;
    }();
    return names;
}

} // namespace

const char* errorCodeName(int code)
{
    const ErrorCodeEntry* entry = findErrorCodeEntry(code);
    if (!entry)
        return nullptr;
    // For example, the entry at offset 5 from errorCodeEntries() gets the name at index 5.
    return qualifiedNames()[static_cast<std::size_t>(entry - errorCodeEntries())].c_str();
}

const ErrorCodeEntry* errorCodeParams(int code)
{
    return findErrorCodeEntry(code);
}
