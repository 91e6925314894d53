// Parameter utilities (component qvapp.parmutl).
#include "qvlib/qvapp/parmutl.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

// Reads the whole text as a base-10 long. Returns 1 with the number, or 0 with
// the error text written.
static int readLong(const char *text, long *number, char *errorText)
{
    if (text == nullptr) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "invalid number");
        return 0;
    }
    char *end = nullptr;
    errno = 0;
    long n = strtol(text, &end, 10);
    if (errno == ERANGE) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number out of range of long values");
        return 0;
    }
    if (end == text || *end != '\0') {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "invalid number");
        return 0;
    }
    *number = n;
    return 1;
}

// The checks against the caller's range, common to int and long.
static int checkRange(long n, long minimum, long maximum, char *errorText)
{
    if (minimum > maximum) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "low value %ld is greater than high value %ld", minimum, maximum);
        return 0;
    }
    if (n < minimum) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld lower than minimum %ld", n, minimum);
        return 0;
    }
    if (n > maximum) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld greater than maximum %ld", n, maximum);
        return 0;
    }
    return 1;
}

int qvParseInt(const char *text, int *value, int minimum, int maximum, char *errorText)
{
    long n = 0;
    if (!readLong(text, &n, errorText))
        return 0;
    if (n < INT_MIN) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld lower than minimum %d int value", n, INT_MIN);
        return 0;
    }
    if (n > INT_MAX) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld greater than maximum %d int value", n, INT_MAX);
        return 0;
    }
    if (!checkRange(n, minimum, maximum, errorText))
        return 0;
    *value = static_cast<int>(n);
    return 1;
}

int qvParseLong(const char *text, long *value, long minimum, long maximum, char *errorText)
{
    long n = 0;
    if (!readLong(text, &n, errorText) || !checkRange(n, minimum, maximum, errorText))
        return 0;
    *value = n;
    return 1;
}

int qvParseUShort(const char *text, uint16_t *value, uint16_t minimum, uint16_t maximum, char *errorText)
{
    long n = 0;
    if (!readLong(text, &n, errorText))
        return 0;
    if (n < 0) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld lower than minimum %d unsigned short value", n, 0);
        return 0;
    }
    if (n > 65535) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld greater than maximum %lu unsigned short value", n,
                     65535ul);
        return 0;
    }
    if (minimum > maximum) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "low value %hu is greater than high value %hu", minimum, maximum);
        return 0;
    }
    if (n < minimum) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld lower than minimum %hu", n, minimum);
        return 0;
    }
    if (n > maximum) {
        if (errorText != nullptr)
            snprintf(errorText, QV_PARSE_ERROR_SIZE, "number %ld greater than maximum %hu", n, maximum);
        return 0;
    }
    *value = static_cast<uint16_t>(n);
    return 1;
}
