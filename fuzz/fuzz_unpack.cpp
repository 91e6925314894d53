// The unpack of a received frame with compression on: the input is one
// frame's payload (flag, stated length, data).
#include <cstdint>
#include <cstring>

#include "qvlib/qvnet/ipclong.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    IPCLONG_CONN c;
    std::memset(&c, 0, sizeof c);
    c.compress = 1;
    IPCLONG_init(&c);
    DYNBUF_set(&c.connection.receiveBuffer, data, int32_t(size));
    if (unpack_msg(&c) && c.message.length > 0) {
        volatile char last = c.message.data[c.message.length - 1];
        (void)last;
    }
    IPCLONG_release(&c);
    return 0;
}
