/*
 * Copies the C library's strerror text into a returned string.
 */
#include "app/korvessa2_0/core/config/OSErrorText.h"

#include <cstring>

std::string osErrorText(int err)
{
    return std::strerror(err);
}
