// Frees what IPCLONG_init set up for a channel a test made by hand (the
// library has no such call: its channels live as long as the program).
#pragma once

#include "qvlib/qvnet/ipclong.h"

inline void releaseIpclong(IPCLONG_CONN& c)
{
    IPCLONG_close(&c);
    if (c.compress) {
        ZSTREAM_compressEnd(c.compression.compress);
        ZSTREAM_free(c.compression.compress);
        ZSTREAM_decompressEnd(c.compression.decompress);
        ZSTREAM_free(c.compression.decompress);
        DYNBUF_free(&c.inflateBuffer, 0);
        DYNBUF_free(&c.deflateBuffer, 0);
    }
    DYNBUF_free(&c.connection.receiveBuffer, 0);
    DYNBUF_free(&c.sendBuffer, 0);
}
