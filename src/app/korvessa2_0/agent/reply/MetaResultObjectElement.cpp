/*
 * Checks that element text is a whole decimal within 32 bits and reads it, with -1 as the value
 * whenever it is not.
 */
#include "app/korvessa2_0/agent/reply/MetaResultObjectElement.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

bool MetaResultObjectElement::isDecimal(const char* text, int32_t* value)
{
    if (text == nullptr || *text == '\0')
        return false;
    // strtol signals overflow only through errno, so errno is cleared before the call.
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // The numbers are 32-bit on the wire, whatever the width of long here.
    if (end == text || *end != '\0' || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return false;
    if (value != nullptr)
        *value = static_cast<int32_t>(number);
    return true;
}

int32_t MetaResultObjectElement::getIntValue() const
{
    int32_t number = -1;
    // A stored "-1" and text that is not a number both give the same -1.
    return isDecimal(value_.c_str(), &number) ? number : -1;
}
