#include "app/korvessa2_0/service/common/NameLength.h"

#include <cstring>

#include "app/korvessa2_0/service/errors/SoapError.h"

bool checkNameLength(SoapError& errors, const char* kind, const char* name)
{
    if (!name || std::strlen(name) <= kMaxDefinitionNameLength)
        return true;
    errors.add(179, kind, static_cast<int>(kMaxDefinitionNameLength), name);
    return false;
}
