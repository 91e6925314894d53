/*
 * Formats a float column value by its byte length. A missing value or zero length gives "null",
 * and a length other than 4 or 8 gives "NAN".
 */
#include "app/korvessa2_0/run/oosxml/FloatValueText.h"

#include <cstdio>

#include "app/korvessa/colcmp.h"

std::string formatFloatValue(const unsigned char* bytes, int length)
{
    // snprintf cuts the text to fit the 100-byte buffer.
    char text[100];
    if (bytes == nullptr || length == 0)
        return "null";
    if (length == 4)
        std::snprintf(text, sizeof text, "%g", double(COLCMP_getFloat(bytes, length)));
    else if (length == 8)
        std::snprintf(text, sizeof text, "%g", COLCMP_getDouble(bytes, length));
    else
        return "NAN";
    return text;
}
