/*
 * Presence check of a required request text; an empty string counts as present.
 */
#include "app/korvessa2_0/service/common/RequiredText.h"

#include "app/korvessa2_0/service/errors/SoapError.h"

bool requireText(SoapError& errors, const char* text, const char* elementName)
{
    if (text)
        return true;
    errors.add(15, elementName);
    return false;
}
