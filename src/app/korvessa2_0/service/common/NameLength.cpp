/*
 * Name checks that each add at most one error code and return false on it: the empty name is
 * tested first, then the length against the table or definition maximum.
 */
#include "app/korvessa2_0/service/common/NameLength.h"

#include <cstring>

#include "app/korvessa2_0/service/errors/SoapError.h"

bool checkNameNotEmpty(SoapError& errors, const char* kind, const char* name)
{
    // A null name passes; only a name that is present but empty fails.
    if (!name || *name)
        return true;
    errors.add(177, kind, "");
    return false;
}

bool checkTableName(SoapError& errors, const char* name)
{
    if (!checkNameNotEmpty(errors, "Table", name))
        return false;
    // Example: a 4001-byte table name gives 179 with 4000, while exactly 4000 bytes passes.
    if (!name || std::strlen(name) <= kMaxTableNameLength)
        return true;
    errors.add(179, "Table", static_cast<int>(kMaxTableNameLength), name);
    return false;
}

bool checkNameLength(SoapError& errors, const char* kind, const char* name)
{
    if (!checkNameNotEmpty(errors, kind, name))
        return false;
    if (!name || std::strlen(name) <= kMaxDefinitionNameLength)
        return true;
    errors.add(179, kind, static_cast<int>(kMaxDefinitionNameLength), name);
    return false;
}
