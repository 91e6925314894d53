// Byte-order conversion of trail records (component qvstd.conv.endian).
#include "qvlib/qvstd/lecnv.h"

#include <utility>

void qvReverseBytes(void *field, size_t length)
{
    unsigned char *b = static_cast<unsigned char *>(field);
    for (size_t i = 0, j = length; i + 1 < j; ++i, --j)
        std::swap(b[i], b[j - 1]);
}
