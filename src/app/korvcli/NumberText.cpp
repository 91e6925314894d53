/*
 * Parses command-line numbers into int or uint32_t, refusing with a printed message anything that
 * is not a whole number in range.
 */
#include "app/korvcli/NumberText.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool refuse(const char* text)
{
    printf("Error reading number '%s'", text ? text : "");
    return false;
}

// strtoll and strtoull skip leading blanks and strtoull takes a sign; neither
// belongs to a number on the command line.
bool startsLikeNumber(const char* text, bool allowSign)
{
    if (!text || !*text)
        return false;
    if (*text == '-' || *text == '+')
        return allowSign && text[1] >= '0' && text[1] <= '9';
    return *text >= '0' && *text <= '9';
}

} // namespace

bool parseSignedNumber(const char* text, int& value)
{
    if (!startsLikeNumber(text, true))
        return refuse(text);
    errno = 0;
    char* end = nullptr;
    // Base 0 takes "0x10" as 16 and a leading 0 as octal, so "08" stops at the 8, leaves end on it
    // and is refused.
    long long parsed = strtoll(text, &end, 0);
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX)
        return refuse(text);
    value = static_cast<int>(parsed);
    return true;
}

bool parseUnsignedNumber(const char* text, uint32_t& value)
{
    if (!startsLikeNumber(text, false))
        return refuse(text);
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = strtoull(text, &end, 0);
    // The range check on the wider type refuses "4294967296", one past UINT32_MAX, instead of
    // letting it wrap.
    if (errno != 0 || *end != '\0' || parsed > UINT32_MAX)
        return refuse(text);
    value = static_cast<uint32_t>(parsed);
    return true;
}
